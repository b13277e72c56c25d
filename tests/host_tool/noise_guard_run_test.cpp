// The noise guard with conditions made true by the test: busy loops beside
// the sweep, and the load they raise before it.
#include "stand_in.h"
#include "host_tool/machine/noise_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using nlohmann::json;

namespace {

// Processes that spin on a core each until the test ends: copies of this
// test program. Each takes the priority the module takes (the highest
// where allowed, as for root, else none), so that the module cannot starve
// it and it always competes.
class BusyLoops {
public:
    explicit BusyLoops(long count)
    {
        for (long i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                setpriority(PRIO_PROCESS, 0, -20);
                volatile unsigned long turns = 0;
                for (;;) {
                    turns = turns + 1;
                }
            }
            pids_.push_back(pid);
        }
    }
    ~BusyLoops()
    {
        for (pid_t pid : pids_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    const std::vector<pid_t>& pids() const { return pids_; }

private:
    std::vector<pid_t> pids_;
};

// The processor time a process has used, from /proc/PID/stat: user and
// system time, the 14th and 15th fields, in clock ticks.
double cpuSecondsOf(pid_t pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number >= 14) {
            ticks += std::stoull(field);
        }
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double oneMinuteLoad()
{
    return std::stod(readFile("/proc/loadavg"));
}

// The real module, noting each of its starts (every one names the marker
// word) in dir/started.
std::string countingModule(const ScratchDir& dir)
{
    return writeStandIn(dir, marker, "    echo start >> '" + dir.file("started") + "'");
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (std::string::size_type end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

bool hasLine(const std::string& text, const std::string& line)
{
    const std::vector<std::string> lines = linesOf(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A busy loop for every two cores (one on a small machine). The load
// average counts runnable processes and moves every five seconds towards
// their number: from a quiet start it passes a tenth of the cores, a fifth
// of the loops' count, within four of its updates on any machine.
TEST(NoiseGuard, BusyLoopsAreWarnedOfAndRequireQuietRefusesBeforeAnyModuleStarts)
{
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    BusyLoops busy((cores + 1) / 2);
    for (int wait = 0; oneMinuteLoad() <= cores / 10.0; ++wait) {
        ASSERT_LT(wait, 600) << "the load average never rose above a tenth of the cores";
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }

    ScratchDir dir;
    // Every set: the module would be asked which it accepts before the sweep.
    const ToolResult refused = runTool({{"run", "--module", countingModule(dir), "-t", "cpu", "-s", "all", "-T",
                                         "1", "-r", "1", "--json", "r.json", "--require-quiet"}},
                                       dir);
    ASSERT_TRUE(refused.ended);
    EXPECT_EQ(refused.exitCode, 2) << refused.out << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("tarne_host: warning: load average "), std::string::npos) << refused.err;
    const std::vector<std::string> refusal = linesOf(refused.err);
    ASSERT_FALSE(refusal.empty());
    EXPECT_EQ(refusal.back(), "tarne_host: not run: the machine is not quiet (--require-quiet)");
    EXPECT_FALSE(std::filesystem::exists(dir.file("started"))) << "a module started";
    EXPECT_FALSE(std::filesystem::exists(dir.file("r.json")));

    // Every condition seen before the sweep accepted by name: the same
    // machine runs under --require-quiet.
    const ToolResult accepted =
        runTool({{"run", "--module", countingModule(dir), "-t", "cpu", "-s", "sse", "-T", "1", "-r", "1",
                  "--require-quiet", "--accept-noise", "load,swap,governor,boost,hypervisor"}},
                dir);
    ASSERT_TRUE(accepted.ended);
    EXPECT_EQ(accepted.exitCode, 0) << accepted.out << accepted.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("started"))) << accepted.err;
    std::filesystem::remove(dir.file("started"));

    // Without --require-quiet the same conditions are warnings: the sweep
    // runs, and says after it which process competed with it. (That
    // tarne_host's own modules are never named is the unit tests' to show:
    // the processes are read between runs, when a module has ended, and other
    // tests may run modules of their own beside this one.)
    // The share of a core each loop really got while tarne_host ran: on a
    // machine busy with other work a loop may get too little to compete.
    std::vector<double> cpuBefore;
    for (pid_t pid : busy.pids()) {
        cpuBefore.push_back(cpuSecondsOf(pid));
    }
    const auto start = std::chrono::steady_clock::now();
    const ToolResult warned = runTool({{"run", "-t", "cpu", "-s", "sse", "-T", "1", "-r", "1", "--json", "r.json"}}, dir);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> shares;
    for (size_t i = 0; i < busy.pids().size(); ++i) {
        shares.push_back((cpuSecondsOf(busy.pids()[i]) - cpuBefore[i]) / seconds);
    }
    ASSERT_TRUE(warned.ended);
    EXPECT_EQ(warned.exitCode, 0) << warned.out << warned.err;
    EXPECT_EQ(warned.out.find("warning"), std::string::npos) << warned.out;
    const json warnings = readJson(dir.file("r.json"))["warnings"];
    ASSERT_TRUE(warnings.is_array()) << warnings;
    bool load = false;
    std::vector<bool> named(busy.pids().size(), false);
    for (const json& warning : warnings) {
        const std::string condition = warning["condition"];
        const std::string detail = warning["detail"];
        EXPECT_TRUE(hasLine(warned.err, "tarne_host: warning: " + detail)) << detail << "\n" << warned.err;
        load = load || condition == "load";
        if (condition == "busy-process") {
            for (size_t i = 0; i < busy.pids().size(); ++i) {
                named[i] = named[i] || detail.rfind("process " + std::to_string(busy.pids()[i]) + " (", 0) == 0;
            }
        }
    }
    EXPECT_TRUE(load) << warnings;
    // A loop that got twice the share that counts as busy, over the whole of
    // tarne_host's run, must be named; one that got less says so.
    int competed = 0;
    for (size_t i = 0; i < busy.pids().size(); ++i) {
        if (shares[i] >= 2 * host_tool::busyShareOfACore) {
            ++competed;
            EXPECT_TRUE(named[i]) << "loop " << busy.pids()[i] << " used " << shares[i] << " of a core\n" << warnings;
        }
    }
    if (competed == 0) {
        GTEST_SKIP() << "the busy loops got " << testing::PrintToString(shares)
                     << " of a core beside the other work on this machine: too little to be named";
    }
}

} // namespace
