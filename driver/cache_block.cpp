#include "driver/cache_block.h"

#include "common/bench_mode.h"
#include "common/bench_state.h"
#include "common/shared_buffers.h"
#include "shell/run_config.h"

#include <cstdint>

namespace {

// Constants at the element's precision: float for SSE and 3DNow!, double for SSE2.
template <typename Element>
void fillGroups(Element* block, const Element* operands, int32_t sectionLength)
{
    const int32_t elementCount = static_cast<int32_t>(benchState.blockCount * 1024.0);
    const int32_t groupLength = 4 * sectionLength;
    int32_t j = 0;
    // Whole groups only: the sizes a run can have always hold a whole number.
    for (int32_t first = 0; first + groupLength <= elementCount; first += groupLength) {
        for (int32_t k = 0; k < sectionLength; ++k) {
            const Element x = operands[j + k];
            block[first + k] = static_cast<Element>(0.6) / x;
            block[first + sectionLength + k] = static_cast<Element>(0.5) * x;
            block[first + 2 * sectionLength + k] = static_cast<Element>(-0.7) * x;
            block[first + 3 * sectionLength + k] = static_cast<Element>(1.4) * x;
        }
        j += sectionLength;
        if (j > 1023) {
            j = 0;
        }
    }
}

} // namespace

void fillCacheBlock()
{
    switch (runConfig.modeNumber) {
    case ModeCacheSse:
        fillGroups(benchState.workSingles, operandTables.operandSingles, 32);
        break;
    case ModeCacheSse2:
        fillGroups(benchState.workDoubles, operandTables.operandDoubles, 16);
        break;
    default:
        fillGroups(benchState.workSingles, operandTables.operandSingles, 16);
        break;
    }
}
