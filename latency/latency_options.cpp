#include "latency/latency_options.h"

#include "common/contract_sizes.h"

LatencyOptions readLatencyOptions(const CommandWords& words)
{
    int32_t ramSizesKb[contract::ramSizeCount];
    for (int32_t i = 0; i < contract::ramSizeCount; ++i) {
        ramSizesKb[i] = contract::tableSizeKb(i);
    }
    LatencyOptions options;
    const OptionValues values = readOptionValues(words, options.reportPath);
    options.durationLimit = values.durationValue;
    options.sizeKb = values.requestedKb != 0 ? chooseSize(ramSizesKb, contract::ramSizeCount, values.requestedKb)
                                            : contract::defaultRamSizeKb;
    return options;
}
