// Sweeps whose tarne_host has the same process ID, as in two containers or
// two Slurm jobs with PID namespaces of their own that share /tmp, each keep
// their module runs: the scratch folder is one of the process's own, not one
// named by its process ID.
#include "stand_in.h"
#include "tool_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

TEST(Scratch, TwoSweepsWithTheSameProcessIdKeepTheirRuns)
{
    if (std::system("unshare --pid --fork true >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no PID namespace can be made here (unshare refused)";
    }
    ScratchDir dir;
    // Runs long enough that the two sweeps overlap run by run.
    const std::string module =
        writeStandIn(dir, marker, "    sleep 0.2\n" + writeReportCommand(fakeReport("MF=1000\nMF=1000\n")));
    const std::string sweeps[2] = {dir.file("a"), dir.file("b")};
    module_host::ChildProcess tools[2];
    for (int i = 0; i < 2; ++i) {
        std::filesystem::create_directory(sweeps[i]);
        module_host::ChildLaunch start =
            toolLaunch({{"run", "--module", module, "-t", "cpu", "-s", "sse", "-T", "1", "-r", "6", "--json",
                         "r.json"}},
                       dir, sweeps[i] + "/out.txt", sweeps[i] + "/err.txt");
        start.workingDirectory = sweeps[i];
        // In a PID namespace of its own, each tarne_host is process 1.
        start.emulator = {"unshare", "--pid", "--fork"};
        std::string error;
        ASSERT_TRUE(tools[i].start(start, error)) << error;
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(sweeps[i]);
        int exitCode = -1;
        ASSERT_TRUE(tools[i].wait(toolTimeoutSeconds, exitCode));
        EXPECT_EQ(exitCode, 0) << readFile(sweeps[i] + "/err.txt");
        const nlohmann::json runs = readJson(sweeps[i] + "/r.json")["cases"][0]["runs"];
        ASSERT_EQ(runs.size(), 6u);
        for (const nlohmann::json& run : runs) {
            EXPECT_EQ(run["outcome"], "ok") << run.dump();
        }
    }
}

} // namespace
