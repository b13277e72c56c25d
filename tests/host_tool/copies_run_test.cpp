// --copies on the real module: every copy runs on its own core, as the copy
// itself sees it; the run's figure is the sum of the copies' reports; a copy
// that fails fails the run and has the other stopped; Ctrl-C leaves no copy
// running.
#include "stand_in.h"
#include "sweep_checks.h"
#include "tool_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

using nlohmann::json;

namespace {

// "run-c1 3": the copy's folder and the cores it may run on, one line per
// copy start, as the copy read them from /proc before it became the module.
std::string noteCoresCommand(const std::string& note)
{
    return "    echo \"$(basename \"$PWD\") $(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/$$/status)\" >> '"
           + note + "'";
}

TEST(Copies, TwoCopiesRunEachOnItsOwnCoreAndTheirFiguresAdd)
{
    if (sysconf(_SC_NPROCESSORS_ONLN) < 2) {
        GTEST_SKIP() << "one core: two copies cannot have one each";
    }
    ScratchDir dir;
    const std::string note = dir.file("cores.txt");
    writeStandIn(dir, "T 1", noteCoresCommand(note));
    const ToolResult result =
        runTool({{"run", "--module", "stand-in.sh", "-t", "cache,ram", "-s", "sse2", "-k", "64K,16M", "-T", "1", "-r",
                  "1", "--copies", "2", "--json", "r.json", "--keep-reports", "reports"}},
                dir);
    ASSERT_TRUE(result.ended);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const json document = readJson(dir.file("r.json"));
    EXPECT_EQ(document["version"], 2);
    EXPECT_EQ(document["copies"], json::array({2}));

    // Each copy's cores, as it saw them, in start order: the first two cases
    // of the default order, one core each, and two different ones.
    std::istringstream lines(readFile(note));
    std::vector<std::pair<std::string, std::string>> seen;
    std::string folder, cores;
    while (lines >> folder >> cores) {
        seen.emplace_back(folder, cores);
    }
    ASSERT_EQ(seen.size(), 6u) << readFile(note);

    size_t next = 0;
    for (const char* name : {"CACHE SSE2 64K x2", "RAM SSE2 64K x2", "RAM SSE2 16M x2"}) {
        SCOPED_TRACE(name);
        const json& entry = caseNamed(document, name);
        ASSERT_EQ(entry["copies"], 2);
        ASSERT_NO_FATAL_FAILURE(expectCopiesAgreeWithReports(entry, dir.file("reports")));
        ASSERT_NO_FATAL_FAILURE(expectAggregateOfRuns(entry));
        const json& run = entry["runs"][0];
        EXPECT_EQ(entry["aggregate"]["median"].get<double>(), run["final"].get<double>());
        // This run's two notes, in either order: the copies start one right
        // after the other and either may note first.
        std::map<std::string, std::string> coresOfFolder = {seen.at(next), seen.at(next + 1)};
        next += 2;
        std::set<std::string> coresOfRun;
        for (const json& copy : run["copies"]) {
            const std::string folderOfCopy = "run-c" + std::to_string(copy["copy"].get<int>());
            ASSERT_EQ(coresOfFolder.count(folderOfCopy), 1u) << readFile(note);
            EXPECT_EQ(coresOfFolder[folderOfCopy], std::to_string(copy["core"].get<int>())) << readFile(note);
            coresOfRun.insert(coresOfFolder[folderOfCopy]);
            EXPECT_GE(copy["package"].get<int>(), 0);
            EXPECT_GE(copy["physicalCore"].get<int>(), 0);
            EXPECT_EQ(copy["outcome"], "ok");
        }
        EXPECT_EQ(coresOfRun.size(), 2u) << "both copies on one core";
        EXPECT_GE(run["overlap"].get<double>(), 0.0);
        EXPECT_LE(run["overlap"].get<double>(), 1.0);
        EXPECT_EQ(run["lowOverlap"].get<bool>(), run["overlap"].get<double>() < 0.95);
        if (entry["test"] == "RAM") {
            for (const json& copy : run["copies"]) {
                ASSERT_TRUE(copy["firstResultSeconds"].is_number()) << copy.dump();
                EXPECT_GE(copy["firstResultSeconds"].get<double>(), copy["startSeconds"].get<double>());
                EXPECT_LE(copy["firstResultSeconds"].get<double>(),
                          copy["startSeconds"].get<double>() + copy["seconds"].get<double>() + 0.5);
            }
        }
    }
    // The table's scaling rows: the aggregate is the case's median.
    EXPECT_NE(result.out.find("RAM SSE2 16M           2 MB/s"), std::string::npos) << result.out;
}

// The second copy fails at once (a stand-in writes MEM ERR=1); the first, a
// real module planned for 30 seconds, is stopped without its final line.
TEST(Copies, AFailingCopyFailsTheRunAndTheOtherIsStopped)
{
    if (sysconf(_SC_NPROCESSORS_ONLN) < 2) {
        GTEST_SKIP() << "one core: two copies cannot have one each";
    }
    ScratchDir dir;
    writeStandIn(dir, "T 30", "    case \"$PWD\" in */run-c2)\n" + writeReportCommand("MEM ERR=1\n") + "\n    ;; esac");
    const auto start = std::chrono::steady_clock::now();
    const ToolResult result = runTool({{"run", "--module", "stand-in.sh", "-t", "ram", "-s", "sse2", "-k", "4K", "-T",
                                        "30", "-r", "1", "--copies", "2", "--json", "r.json"}},
                                      dir);
    const double toolSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const json document = readJson(dir.file("r.json"));
    const json& run = caseNamed(document, "RAM SSE2 4K x2")["runs"][0];
    const json& copies = run["copies"];
    ASSERT_EQ(copies.size(), 2u);
    const std::string second = "copy 2 (core " + std::to_string(copies[1]["core"].get<int>()) + ")";
    EXPECT_EQ(run["outcome"], "memory-error");
    EXPECT_EQ(run["detail"], second + ": MEM ERR=1: the working buffer could not be allocated");
    EXPECT_TRUE(run["final"].is_null());
    EXPECT_EQ(copies[1]["outcome"], "memory-error");
    EXPECT_EQ(copies[0]["outcome"], "interrupted");
    EXPECT_EQ(copies[0]["detail"], "stopped: " + second + " failed");
    EXPECT_TRUE(copies[0]["final"].is_null());
    EXPECT_TRUE(copies[0]["ended"].get<bool>());
    // Stopped, not run out: the whole tool ended before the copy's own end.
    EXPECT_LT(toolSeconds, 30.0);
    EXPECT_NE(result.out.find("memory-error (" + second + ": MEM ERR=1"), std::string::npos) << result.out;
}

// While the copies measure, the host sleeps: it looks at its copies a few
// times a second and wakes when one ends, not every few milliseconds per copy
// (that cost two copies streaming through 1 GB each about 5 %). Each copy
// counts the host's voluntary context switches over its two seconds.
TEST(Copies, TheHostSleepsWhileItsCopiesRun)
{
    if (sysconf(_SC_NPROCESSORS_ONLN) < 2) {
        GTEST_SKIP() << "one core: two copies cannot have one each";
    }
    ScratchDir dir;
    const std::string note = dir.file("wake-ups.txt");
    const std::string hostSwitches = "$(sed -n 's/^voluntary_ctxt_switches:[[:space:]]*//p' /proc/$PPID/status)";
    writeStandIn(dir, "T 2",
                 "    before=" + hostSwitches + "\n    sleep 2\n    echo $((" + hostSwitches + " - before)) >> '" + note
                     + "'\n" + writeReportCommand(fakeReport("MF=1000\n")));
    const ToolResult result = runTool(
        {{"run", "--module", "stand-in.sh", "-t", "cpu", "-s", "sse2", "-T", "2", "-r", "1", "--copies", "2"}}, dir);
    ASSERT_TRUE(result.ended);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    std::istringstream counts(readFile(note));
    std::vector<long> wakeUps;
    long count = 0;
    while (counts >> count) {
        wakeUps.push_back(count);
    }
    ASSERT_EQ(wakeUps.size(), 2u) << readFile(note);
    for (long each : wakeUps) {
        EXPECT_LT(each, 30) << readFile(note) << "the host's wake-ups in the two seconds its copies ran";
    }
}

bool processExists(long pid)
{
    return kill(static_cast<pid_t>(pid), 0) == 0;
}

// Ctrl-C to tarne_host alone (not to its modules, as a terminal would send
// it): the host stops both copies itself, and none outlives it.
TEST(Copies, CtrlCStopsEveryCopy)
{
    if (sysconf(_SC_NPROCESSORS_ONLN) < 2) {
        GTEST_SKIP() << "one core: two copies cannot have one each";
    }
    ScratchDir dir;
    const std::string pids = dir.file("pids.txt");
    writeStandIn(dir, "T 60", "    echo $$ >> '" + pids + "'");
    module_host::ChildProcess tool;
    std::string error;
    ASSERT_TRUE(tool.start(toolLaunch({{"run", "--module", "stand-in.sh", "-t", "ram", "-s", "sse2", "-k", "4K", "-T",
                                        "60", "-r", "1", "--copies", "2", "--json", "r.json"}},
                                      dir, dir.file("out.txt"), dir.file("err.txt")),
                           error))
        << error;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    std::vector<long> started;
    while (started.size() < 2) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << readFile(dir.file("err.txt"));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        started.clear();
        std::istringstream lines(readFile(pids));
        long pid = 0;
        while (lines >> pid) {
            started.push_back(pid);
        }
    }
    for (long pid : started) {
        ASSERT_TRUE(processExists(pid)) << pid;
    }
    kill(static_cast<pid_t>(tool.processId()), SIGINT);
    int exitCode = 0;
    ASSERT_TRUE(tool.wait(toolTimeoutSeconds, exitCode));
    EXPECT_EQ(exitCode, 130);
    for (long pid : started) {
        EXPECT_FALSE(processExists(pid)) << "copy " << pid << " still runs";
    }
    const json document = readJson(dir.file("r.json"));
    const json& run = caseNamed(document, "RAM SSE2 4K x2")["runs"][0];
    EXPECT_EQ(run["outcome"], "interrupted");
    for (const json& copy : run["copies"]) {
        EXPECT_EQ(copy["outcome"], "interrupted") << copy.dump();
        // A copy stopped that early may not have made its report yet.
        EXPECT_TRUE(copy["detail"] == "stopped with the sweep" || copy["detail"] == "stopped before its report existed")
            << copy.dump();
    }
    EXPECT_TRUE(document["sweep"]["interrupted"].get<bool>());
}

// Counts and cores the machine cannot give end the command before any module
// starts.
TEST(Copies, CountsAboveTheUsableCoresAreRefusedBeforeAnythingRuns)
{
    ScratchDir dir;
    const std::string cores = std::to_string(sysconf(_SC_NPROCESSORS_ONLN));
    const std::string above = std::to_string(sysconf(_SC_NPROCESSORS_ONLN) + 1);
    const std::string started = dir.file("started.txt");
    writeStandIn(dir, marker, "    echo started >> '" + started + "'");
    struct Refusal {
        std::vector<std::string> options;
        std::string message;
    };
    const Refusal refusals[] = {
        {{"--copies", above}, "tarne_host: --copies " + above + ": there are only " + cores
                                  + " usable cores on this machine, and every copy needs one of its own\n"},
        {{"--copies", "1.." + above}, "tarne_host: --copies " + above + ": there are only " + cores
                                          + " usable cores on this machine, and every copy needs one of its own\n"},
        {{"--copies", "2", "--cores", "0"},
         "tarne_host: --copies 2: there are only 1 cores in --cores, and every copy needs one of its own\n"},
        {{"--copies", "1", "--cores", "1023"},
         "tarne_host: core 1023 (--cores) is not one this process may run on (" + cores + " usable cores)\n"},
        {{"--copies", "2", "--core", "0"},
         "tarne_host: --core pins a single copy: name the cores of 2 copies with --cores\n"},
        {{"--copies", "none"}, "tarne_host: copies \"none\": counts from 1 such as 1,2,4, ranges such as 1..8, or all\n"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.options.front() + " " + refusal.options[1]);
        std::vector<std::string> words = {"run", "--module", "stand-in.sh", "-t", "cpu", "-s", "sse", "-T", "1",
                                          "-r", "1", "--json", "r.json"};
        words.insert(words.end(), refusal.options.begin(), refusal.options.end());
        const ToolResult result = runTool({words}, dir);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        EXPECT_NE(result.err.find(refusal.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(readFile(started), "") << "a module started";
}

} // namespace
