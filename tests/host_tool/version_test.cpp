// `tarne_host --version`: the project's version and the commit of the sources.
#include "tool_run.h"
#include "tests/support/source_tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

namespace {

// What git says of the source tree, or "" without git.
std::string gitHead()
{
    if (!std::filesystem::exists(sourceTree() + "/.git")) {
        return "";
    }
    const std::string command = "git -C '" + sourceTree() + "' rev-parse --short=12 HEAD 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "";
    }
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    std::string head = read ? line : "";
    while (!head.empty() && (head.back() == '\n' || head.back() == '\r')) {
        head.pop_back();
    }
    return head;
}

TEST(Version, PrintsTheVersionAndTheCommitOfTheSources)
{
    ScratchDir dir;
    const ToolResult result = runTool({{"--version"}}, dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(result.out, parts, std::regex(R"(tarne_host ([0-9.]+) \((.*)\)\n)"))) << result.out;
    EXPECT_EQ(parts[1].str(), TARNE_EXPECTED_VERSION);
    const std::string head = gitHead();
    if (head.empty()) {
        EXPECT_EQ(parts[2].str(), "built from sources without git: commit not known");
    } else {
        // The tree may have changed since the build: the commit is right,
        // "-modified" is a matter of when the test runs.
        EXPECT_TRUE(std::regex_match(parts[2].str(), std::regex("commit " + head + "(-modified)?"))) << parts[2];
    }
}

} // namespace
