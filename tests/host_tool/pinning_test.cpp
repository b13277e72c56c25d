// --core: the module runs on the chosen core only, and the file says so.
#include "stand_in.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(Pinning, TheModuleRunsOnTheChosenCore)
{
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    const std::string core = std::to_string(cores - 1); // the last one: not where a process starts by default
    ScratchDir dir;
    // The stand-in notes its cores at once, with no pause for the host to
    // pin it, and goes on as the module.
    const std::string note = dir.file("cores.txt");
    writeStandIn(dir, "K 4", "    grep Cpus_allowed_list /proc/$$/status > '" + note + "'");
    const ToolResult result = runTool({{"run", "--module", "stand-in.sh", "-t", "ram", "-s", "sse", "-k", "4K", "-T",
                                        "1", "-r", "1", "--core", core, "--json", "r.json"}},
                                      dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(readFile(note), "Cpus_allowed_list:\t" + core + "\n");
    const nlohmann::json document = readJson(dir.file("r.json"));
    EXPECT_EQ(document["pinnedCore"], cores - 1);
    EXPECT_EQ(document["cases"][0]["runs"][0]["outcome"], "ok");
}

// A core far beyond this machine's: the run fails at its start, saying why,
// and never runs unpinned.
TEST(Pinning, ACoreTheSystemLacksFailsTheRunAtItsStart)
{
    ScratchDir dir;
    const ToolResult result = runTool({{"run", "-t", "ram", "-s", "sse", "-k", "4K", "-T", "1", "-r", "1", "--core",
                                        "1023", "--json", "r.json"}},
                                      dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const nlohmann::json run = readJson(dir.file("r.json"))["cases"][0]["runs"][0];
    EXPECT_EQ(run["outcome"], "failed") << run.dump();
    EXPECT_EQ(run["detail"], "cannot start the module: cannot pin it to core 1023: Invalid argument") << run.dump();
    EXPECT_TRUE(run["final"].is_null());
}

} // namespace
