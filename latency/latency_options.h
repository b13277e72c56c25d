#pragma once
// tarne_latency's command line: the module's words and rules
// (docs/module-protocol.md), of which it reads the marker word and the F, K
// and T options; other words are ignored.
#include "shell/command_line.h"
#include "shell/run_config.h"

#include <cstdint>

struct LatencyOptions {
    char reportPath[reportPathSize] = "tarne_latency";
    int32_t sizeKb = 0;         // a RAM size of the module's table
    int32_t durationLimit = 0;  // seconds; 0 makes one step
};

// Reads the options from the words, as the module reads them: K rounded up
// to the module's RAM sizes (4 KB to 1 GB; below 4 gives 4, too large the
// largest; 4096 without K), T below 1 or not a number gives 10, F the report path (as
// written where file names tell case apart).
LatencyOptions readLatencyOptions(const CommandWords& words);
