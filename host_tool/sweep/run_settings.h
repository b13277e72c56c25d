#pragma once
// What the run command was asked to do, held in one place: the options as
// given on the command line, completed with their defaults. The plan, the
// sweep, each module run and the outputs read them from here.
#include "host_tool/machine/core_order.h"

#include <string>
#include <vector>

namespace host_tool {

struct RunSettings {
    std::vector<std::string> tests{"all"};
    std::vector<std::string> sets{"all"};
    std::vector<std::string> sizes{"all"};
    // Five runs a side let compare's test decide at 0.05 with room to spare
    // (2/252); two seconds a run keep the default sweep near a quarter of an
    // hour.
    int seconds = 2;
    int repetitions = 5;
    // Repetitions until the spread is known: after the rounds above, cases
    // whose CV (in per cent) is above untilCv get further rounds, up to
    // maxRepetitions runs; 0: no target.
    double untilCv = 0;
    int maxRepetitions = 10;
    int warmup = 0; // rounds run first and not recorded
    std::string modulePath; // empty until completed: the module beside tarne_host
    std::string latencyPath; // empty until completed: tarne_latency beside tarne_host
    std::string marker;     // empty until completed: the word this build was configured with
    int core = -1;          // -1: not pinned
    // How many copies of the module run at once (each count in turn, for
    // every case), and on which cores: "1,2,4", "1..8", "all"; cores in the
    // order copies take them, empty for the machine's default order.
    std::vector<std::string> copies{"1"};
    std::vector<std::string> cores;
    // LAT under load: how many copies of the module's RAM test run beside
    // the probe ("0,1,2", "0..4"), each count in turn for every LAT case;
    // empty: none. loadSize: their buffer ("256M"); empty: the quick
    // check's size far beyond the last-level cache.
    std::vector<std::string> load;
    std::string loadSize;
    double grace = 60.0;    // seconds a run may last beyond its own before it counts as hung
    std::string jsonPath;
    // A results file whose unfinished sweep this run continues, and keeps
    // current as --json does; empty: a new sweep.
    std::string resumePath;
    std::string csvPath;
    std::string plotPath;
    std::string plotDataFolder; // where the picture's gnuplot script and data are kept, when given
    std::string reportsDirectory; // where every run's report is kept, when given
    bool requireQuiet = false;    // refuse, rather than warn, when the machine is not quiet
    std::vector<std::string> acceptedNoise; // conditions --require-quiet lets pass
    bool quick = false;           // the quick check's cases, in place of the words above (quick_check.h)
    // Not options: where the module starts of this process get their
    // folders (base/scratch_folder.h: one of its own); the counts of copies and the cores they take (copy i on
    // coreOrder[i]; empty: not pinned), from the words above and the machine.
    std::string scratchFolder;
    std::vector<int> copyCounts{1};
    std::vector<int> loadCounts; // from load; empty without it
    int loadSizeKb = 0;
    std::vector<CorePlace> coreOrder;
};

// Fills in what was not given: the module and tarne_latency beside
// tarne_host and this build's marker word. Both paths become absolute, since every run
// starts in a folder of its own.
void completeRunSettings(RunSettings& settings);

} // namespace host_tool
