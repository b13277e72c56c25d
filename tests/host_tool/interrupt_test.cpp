// Ctrl-C during a sweep: the running module is stopped, every finished run
// is kept, the files are written and the exit code is 130.
#include "stand_in.h"
#include "sweep_checks.h"
#include "tool_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

using nlohmann::json;

namespace {

// SIGINT to the tool's process group, as Ctrl-C on a terminal sends it.
void interrupt(const module_host::ChildProcess& tool)
{
    kill(-static_cast<pid_t>(tool.processId()), SIGINT);
}

TEST(Interrupt, CtrlCKeepsTheFinishedRunsAndWritesTheFiles)
{
    ScratchDir dir;
    module_host::ChildProcess tool;
    std::string error;
    ASSERT_TRUE(tool.start(toolLaunch({{"run", "-t", "ram", "-s", "sse", "-k", "4K..64K", "-T", "1", "-r", "1", "--json", "r.json",
                             "--csv", "r.csv", "--keep-reports", "reports"}},
                                      dir, dir.file("out.txt"), dir.file("err.txt")),
                           error))
        << error;
    // Two runs finished: the third is under way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (readFile(dir.file("err.txt")).find("[2/5]") == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << readFile(dir.file("err.txt"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    interrupt(tool);
    int exitCode = 0;
    ASSERT_TRUE(tool.wait(toolTimeoutSeconds, exitCode));
    EXPECT_EQ(exitCode, 130);

    const json document = readJson(dir.file("r.json"));
    ASSERT_TRUE(document.is_object()) << readFile(dir.file("r.json"));
    EXPECT_TRUE(document["sweep"]["interrupted"].get<bool>());
    EXPECT_EQ(document["sweep"]["plannedRuns"], 5);
    const int finished = document["sweep"]["finishedRuns"].get<int>();
    EXPECT_GE(finished, 2);
    EXPECT_LT(finished, 5);
    int ok = 0;
    for (const json& entry : document["cases"]) {
        const json& run = entry["runs"][0];
        if (run["outcome"] == "ok") {
            ++ok;
            ASSERT_NO_FATAL_FAILURE(expectRunsAgreeWithReports(entry, dir.file("reports")));
        } else {
            // Only the run under way, stopped from outside without its final line.
            EXPECT_EQ(run["outcome"], "interrupted") << run.dump();
            EXPECT_TRUE(run["final"].is_null());
            EXPECT_EQ(&entry, &document["cases"].back());
        }
    }
    EXPECT_EQ(ok, finished);
    ASSERT_NO_FATAL_FAILURE(expectCsvAgreesWithJson(readFile(dir.file("r.csv")), document));
    EXPECT_NE(readFile(dir.file("out.txt")).find("Stopped before the sweep's end"), std::string::npos);
}

// Ctrl-C on a terminal reaches the module as well; one that ends at once,
// before the tool has looked at its own signal, was still stopped.
TEST(Interrupt, AModuleEndedByCtrlCItselfCountsAsInterrupted)
{
    ScratchDir dir;
    writeStandIn(dir, "K 8", "    trap 'exit 130' INT\n    sleep 300 &\n    wait");
    module_host::ChildProcess tool;
    std::string error;
    ASSERT_TRUE(tool.start(toolLaunch({{"run", "--module", "stand-in.sh", "-t", "ram", "-s", "sse", "-k", "4K,8K", "-T", "1",
                             "-r", "1", "--json", "r.json"}},
                                      dir, dir.file("out.txt"), dir.file("err.txt")),
                           error))
        << error;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (readFile(dir.file("err.txt")).find("[1/2]") == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << readFile(dir.file("err.txt"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the stand-in waits in its trap
    interrupt(tool);
    int exitCode = 0;
    ASSERT_TRUE(tool.wait(toolTimeoutSeconds, exitCode));
    EXPECT_EQ(exitCode, 130);
    const json document = readJson(dir.file("r.json"));
    ASSERT_EQ(document["cases"].size(), 2u) << document.dump();
    const json& stopped = document["cases"][1]["runs"][0];
    EXPECT_EQ(stopped["outcome"], "interrupted") << stopped.dump();
    EXPECT_EQ(document["sweep"]["finishedRuns"], 1);
}

} // namespace
