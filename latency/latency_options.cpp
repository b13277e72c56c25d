#include "latency/latency_options.h"

#include "common/contract_sizes.h"
#include "common/contract_words.h"
#include "platform/platform.h"

LatencyOptions readLatencyOptions(const CommandWords& words)
{
    int32_t ramSizesKb[contract::ramSizeCount];
    for (int32_t i = 0; i < contract::ramSizeCount; ++i) {
        ramSizesKb[i] = contract::tableSizeKb(i);
    }
    LatencyOptions options;
    int32_t requestedKb = 0; // no K option
    // Every word is examined, value words included, as the module does.
    for (int32_t j = 0; j + 1 < words.count; ++j) {
        const char* value = words.words[j + 1];
        switch (words.words[j][0]) {
        case contract::reportPathOption:
            readPath(platform::fileNamesTellCaseApart ? words.asWritten[j + 1] : value, options.reportPath);
            break;
        case contract::sizeKbOption:
            readDecimal(value, requestedKb);
            if (requestedKb < contract::smallestSizeKb) {
                requestedKb = contract::smallestSizeKb;
            }
            break;
        case contract::secondsOption:
            readDecimal(value, options.durationLimit);
            if (options.durationLimit < 1) {
                options.durationLimit = 10;
            }
            break;
        default:
            break;
        }
    }
    options.sizeKb = requestedKb != 0 ? chooseSize(ramSizesKb, contract::ramSizeCount, requestedKb)
                                     : contract::defaultRamSizeKb;
    return options;
}
