#include "host_tool/sweep/quick_check.h"

#include "host_tool/model/cases.h"

#include <algorithm>

namespace host_tool {

namespace {

constexpr int quickSeconds = 1;
// Three runs: a median that one disturbed run cannot move.
constexpr int quickRepetitions = 3;
constexpr int fallbackInsideL2Kb = 128;
constexpr int fallbackBeyondCachesKb = 256 * 1024;

} // namespace

QuickSizes quickCheckSizes(const std::vector<CacheLevel>& caches)
{
    long long l2Kb = 0;
    long long largestKb = 0;
    for (const CacheLevel& cache : caches) {
        if (cache.type == "Instruction") {
            continue;
        }
        if (cache.level == 2) {
            l2Kb = std::max(l2Kb, cache.kb);
        }
        largestKb = std::max(largestKb, cache.kb);
    }
    const std::vector<int> table = sizeTable(Test::Ram);
    QuickSizes sizes{fallbackInsideL2Kb, fallbackBeyondCachesKb};
    if (l2Kb > 0) {
        // Half of L2 leaves room for the module's own code, stack and
        // report; the table's smallest where L2 is tinier still.
        sizes.insideL2Kb = table.front();
        for (int size : table) {
            if (2LL * size <= l2Kb) {
                sizes.insideL2Kb = size;
            }
        }
    }
    if (largestKb > 0) {
        // Eight times the largest cache: its hits no longer count.
        sizes.beyondCachesKb = table.back();
        for (auto size = table.rbegin(); size != table.rend(); ++size) {
            if (*size >= 8 * largestKb) {
                sizes.beyondCachesKb = *size;
            }
        }
    }
    return sizes;
}

void applyQuickCheck(RunSettings& settings, const QuickSizes& sizes)
{
    settings.tests = {"cpu", "ram"};
    settings.sets = {"sse2"};
    settings.sizes = {sizeLabel(sizes.insideL2Kb), sizeLabel(sizes.beyondCachesKb)};
    settings.seconds = quickSeconds;
    settings.repetitions = quickRepetitions;
    settings.copies = {"all"};
}

std::string quickCheckText(const QuickSizes& sizes)
{
    return "quick check: CPU SSE2, RAM SSE2 " + sizeLabel(sizes.insideL2Kb) + " and " + sizeLabel(sizes.beyondCachesKb)
           + ", one copy per usable core, " + std::to_string(quickRepetitions) + " runs of "
           + std::to_string(quickSeconds) + " s each";
}

} // namespace host_tool
