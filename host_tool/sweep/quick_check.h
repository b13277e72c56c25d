#pragma once
// The quick check (run --quick): a short, named set of cases that tells in
// seconds whether a machine's cores, caches and memory give what healthy
// machines of its kind give. CPU SSE2, and RAM SSE2 at a size inside the
// second-level cache and at one far beyond the last-level cache, with one
// copy per usable core, three runs of one second each.
#include "host_tool/machine/system_facts.h"
#include "host_tool/sweep/run_settings.h"

#include <string>
#include <vector>

namespace host_tool {

// The RAM sizes of the quick check, in KB, from the caches of a core.
struct QuickSizes {
    int insideL2Kb = 0;       // the largest power of two at most half of L2; 128K where L2 is not reported
    int beyondCachesKb = 0;   // the smallest power of two at least 8 x the largest cache, at most 1G; 256M
                              // where no cache is reported
};
QuickSizes quickCheckSizes(const std::vector<CacheLevel>& caches);

// Sets the tests, sets, sizes, seconds, repetitions and copies of the quick
// check; the command line refuses those options beside --quick.
void applyQuickCheck(RunSettings& settings, const QuickSizes& sizes);

// What the quick check runs, in one line said before it starts: "quick
// check: CPU SSE2, RAM SSE2 512K and 256M, one copy per usable core, 3 runs
// of 1 s each".
std::string quickCheckText(const QuickSizes& sizes);

} // namespace host_tool
