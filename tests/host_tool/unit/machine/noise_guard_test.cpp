// The noise guard's judgements: which conditions of a fingerprint are
// warned about, and which processes were busy beside the sweep.
#include "host_tool/machine/noise_guard.h"

#include <gtest/gtest.h>

namespace {

using host_tool::Fingerprint;
using host_tool::NoiseWarning;
using host_tool::ProcessCpu;

std::vector<std::string> conditionsOf(const std::vector<NoiseWarning>& warnings)
{
    std::vector<std::string> conditions;
    for (const NoiseWarning& warning : warnings) {
        conditions.push_back(warning.condition);
    }
    return conditions;
}

// Two cores, a load well below a tenth of them, the performance governor,
// no boost, no hypervisor, no swap in use.
Fingerprint quietMachine()
{
    Fingerprint f;
    f.logicalCores = 2;
    f.loadAtStart = host_tool::LoadAverage{0.05, 0.5, 3.0};
    f.governor = "performance";
    f.boost = false;
    f.hypervisor = false;
    f.swapTotalKb = 1000;
    f.swapFreeKb = 1000;
    return f;
}

struct Condition {
    const char* name;
    void (*change)(Fingerprint&);
    std::vector<std::string> expected;
};

TEST(NoiseGuard, WarnsOfEachConditionSeenBeforeTheSweep)
{
    const Condition cases[] = {
        {"quiet", [](Fingerprint&) {}, {}},
        {"load above a tenth of the cores", [](Fingerprint& f) { f.loadAtStart->oneMinute = 0.21; }, {"load"}},
        {"load at a tenth of the cores", [](Fingerprint& f) { f.loadAtStart->oneMinute = 0.2; }, {}},
        {"load, cores unknown", [](Fingerprint& f) { f.loadAtStart->oneMinute = 5; f.logicalCores.reset(); }, {}},
        {"powersave", [](Fingerprint& f) { f.governor = "powersave"; }, {"governor"}},
        {"schedutil", [](Fingerprint& f) { f.governor = "schedutil"; }, {"governor"}},
        {"boost", [](Fingerprint& f) { f.boost = true; }, {"boost"}},
        {"hypervisor", [](Fingerprint& f) { f.hypervisor = true; }, {"hypervisor"}},
        {"swap in use", [](Fingerprint& f) { f.swapFreeKb = 999; }, {"swap"}},
        {"all at once",
         [](Fingerprint& f) {
             f.loadAtStart->oneMinute = 4;
             f.governor = "ondemand";
             f.boost = true;
             f.hypervisor = true;
             f.swapFreeKb = 0;
         },
         {"load", "governor", "boost", "hypervisor", "swap"}},
        {"nothing known", [](Fingerprint& f) { f = Fingerprint(); }, {}},
    };
    for (const Condition& c : cases) {
        SCOPED_TRACE(c.name);
        Fingerprint f = quietMachine();
        c.change(f);
        EXPECT_EQ(conditionsOf(host_tool::preSweepWarnings(f)), c.expected);
    }
}

TEST(NoiseGuard, TheWarningsSayWhatWasSeen)
{
    Fingerprint f = quietMachine();
    f.loadAtStart->oneMinute = 1.5;
    f.governor = "powersave";
    f.hypervisor = true;
    f.hypervisorVendor = "KVMKVMKVM";
    f.swapFreeKb = 400;
    const std::vector<NoiseWarning> warnings = host_tool::preSweepWarnings(f);
    ASSERT_EQ(warnings.size(), 4u);
    EXPECT_EQ(warnings[0].detail, "load average 1.50 over the last minute, above a tenth of the 2 logical cores");
    EXPECT_EQ(warnings[1].detail, "frequency governor powersave, not performance");
    EXPECT_EQ(warnings[2].detail, "running under a hypervisor (KVMKVMKVM): other guests share the machine");
    EXPECT_EQ(warnings[3].detail, "swap in use: 600 KB");
}

constexpr long self = 100;

ProcessCpu process(long pid, long parent, const char* name, unsigned long long start, double cpuSeconds)
{
    return {pid, parent, name, start, cpuSeconds};
}

struct Samples {
    const char* name;
    std::vector<std::vector<ProcessCpu>> lists; // taken at 0, 2, 4, ... seconds
    std::vector<std::string> expected;          // the details
};

// What --require-quiet still refuses once --accept-noise has named some
// conditions: the rest, and nothing when every one seen is named.
TEST(NoiseGuard, AcceptedConditionsLeaveTheRestToRefuse)
{
    const std::vector<NoiseWarning> seen = {{"hypervisor", "a VM"}, {"load", "busy"}, {"boost", "on"}};
    struct Case {
        std::vector<std::string> accepted;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {{}, {"hypervisor", "load", "boost"}},
        {{"hypervisor"}, {"load", "boost"}},
        {{"hypervisor", "boost"}, {"load"}},
        {{"load", "boost", "hypervisor"}, {}},
        {{"swap", "governor"}, {"hypervisor", "load", "boost"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(conditionsOf(host_tool::unaccepted(seen, c.accepted)), c.left);
    }
    EXPECT_TRUE(host_tool::unaccepted({}, {}).empty());
    // Every condition a warning before the sweep can name can be accepted.
    Fingerprint noisy;
    noisy.logicalCores = 2;
    noisy.loadAtStart = host_tool::LoadAverage{5, 5, 5};
    noisy.governor = "powersave";
    noisy.boost = true;
    noisy.hypervisor = true;
    noisy.swapTotalKb = 1000;
    noisy.swapFreeKb = 10;
    EXPECT_EQ(conditionsOf(host_tool::preSweepWarnings(noisy)).size(), host_tool::preSweepConditions.size());
    EXPECT_TRUE(host_tool::unaccepted(host_tool::preSweepWarnings(noisy), host_tool::preSweepConditions).empty());
}

TEST(NoiseGuard, AProcessBusierThanATenthOfACoreBesideTheSweep)
{
    const Samples cases[] = {
        {"busy for the whole sweep",
         {{process(7, 1, "make", 50, 10.0)}, {process(7, 1, "make", 50, 11.0)}, {process(7, 1, "make", 50, 12.0)}},
         {"process 7 (make) used 0.50 of a core while the sweep ran"}},
        {"below a tenth of a core",
         {{process(7, 1, "cron", 50, 10.0)}, {process(7, 1, "cron", 50, 10.1)}, {process(7, 1, "cron", 50, 10.3)}},
         {}},
        {"this process, its module and the module's child",
         {{process(self, 1, "tarne_host", 10, 1.0)},
          {process(self, 1, "tarne_host", 10, 3.0), process(101, self, "tarne_mark", 60, 2.0),
           process(102, 101, "helper", 61, 1.0)},
          {process(self, 1, "tarne_host", 10, 5.0), process(103, self, "tarne_mark", 80, 1.9)}},
         {}},
        {"born during the sweep: all its time counts",
         {{}, {process(9, 1, "yes", 70, 1.0)}, {process(9, 1, "yes", 70, 2.0)}},
         {"process 9 (yes) used 0.50 of a core while the sweep ran"}},
        {"ended during the sweep: its time up to then counts",
         {{process(9, 1, "gzip", 40, 0.0)}, {process(9, 1, "gzip", 40, 1.6)}, {}},
         {"process 9 (gzip) used 0.40 of a core while the sweep ran"}},
        {"its number taken by a later process",
         {{process(9, 1, "old", 40, 100.0)}, {}, {process(9, 1, "new", 90, 1.0)}},
         {"process 9 (new) used 0.25 of a core while the sweep ran"}},
    };
    for (const Samples& c : cases) {
        SCOPED_TRACE(c.name);
        host_tool::BusyProcessWatch watch(self);
        for (size_t i = 0; i < c.lists.size(); ++i) {
            watch.sample(c.lists[i], 2.0 * static_cast<double>(i));
        }
        std::vector<std::string> details;
        for (const NoiseWarning& warning : watch.warnings()) {
            EXPECT_EQ(warning.condition, "busy-process");
            details.push_back(warning.detail);
        }
        EXPECT_EQ(details, c.expected);
    }
}

} // namespace

// The warnings only the end of a sweep or its plan can give: a latency case
// under a hypervisor, and steal time above 1 % of the processors' time.
TEST(NoiseGuard, LatencyOnAVirtualMachineAndStealTime)
{
    struct Case {
        const char* name;
        bool hypervisor;
        bool latencyCases;
        std::optional<double> stealPercent;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a latency sweep on bare metal", false, true, 0.0, {}},
        {"a latency sweep under a hypervisor", true, true, 0.0, {"latency-vm"}},
        {"a bandwidth sweep under a hypervisor", true, false, 0.0, {}},
        {"steal at the threshold", true, false, 1.0, {}},
        {"steal above it, whatever ran", false, false, 1.5, {"steal"}},
        {"steal not counted (Windows)", true, true, std::nullopt, {"latency-vm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fingerprint f = quietMachine();
        f.hypervisor = c.hypervisor;
        f.stealPercent = c.stealPercent;
        std::vector<host_tool::NoiseWarning> warnings;
        for (const std::optional<host_tool::NoiseWarning>& warning :
             {host_tool::latencyOnVmWarning(f, c.latencyCases), host_tool::stealWarning(f)}) {
            if (warning) {
                warnings.push_back(*warning);
            }
        }
        EXPECT_EQ(conditionsOf(warnings), c.expected);
    }
    Fingerprint f = quietMachine();
    f.stealPercent = 3.25;
    EXPECT_EQ(host_tool::stealWarning(f)->detail,
              "steal time 3.2 % of the processors' time during the sweep, above 1 %: the hypervisor gave it to "
              "other guests");
}
