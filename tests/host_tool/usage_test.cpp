// Command lines tarne_host cannot carry out: a message and exit code 2,
// before any module runs.
#include "tool_run.h"

#include <gtest/gtest.h>

namespace {

struct Misuse {
    const char* name;
    std::vector<std::string> arguments;
    const char* message; // part of what standard error says
};

TEST(Usage, MisusesExitWithTwoAndSayWhy)
{
    const Misuse misuses[] = {
        {"no subcommand", {}, "A subcommand is required"},
        {"unknown option", {"run", "--colour"}, "--colour"},
        {"unknown test", {"run", "-t", "disk"}, "disk"},
        {"no module", {"run", "--module", "no-such-module"}, "no module at"},
        {"size not a power of two", {"run", "-t", "ram", "-k", "5K"}, "size \"5K\""},
        {"range upside down", {"run", "-t", "ram", "-k", "1M..4K"}, "size \"1M..4K\""},
        {"size beyond the CACHE table", {"run", "-t", "cache", "-s", "sse", "-k", "8M"}, "none of the sizes given lies in the CACHE table (4K..4M)"},
        {"seconds below one", {"run", "-T", "0"}, "--seconds"},
        {"a condition that is no noise", {"run", "--require-quiet", "--accept-noise", "hypervisor,music"}, "music"},
        {"a CV target after two rounds", {"run", "-r", "2", "--until-cv", "2"}, "--until-cv needs at least 3 repetitions"},
        {"a maximum below the rounds", {"run", "-r", "5", "--until-cv", "2", "--max-repetitions", "4"},
         "--max-repetitions 4 is below the 5 repetitions"},
        {"compare needs two files", {"compare", "one.json"}, "new is required"},
        {"plot needs an output", {"plot", "one.json"}, "--output is required"},
    };
    for (const Misuse& misuse : misuses) {
        SCOPED_TRACE(misuse.name);
        ScratchDir dir;
        const ToolResult result = runTool({misuse.arguments}, dir);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        EXPECT_NE(result.err.find(misuse.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

} // namespace
