// Progress on a terminal: one line rewritten in place, no line per run.
#include "tool_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

namespace {

TEST(Progress, OnATerminalOneLineIsRewrittenInPlace)
{
    ScratchDir dir;
    // tarne_host with a pseudo-terminal as its standard input, output and error.
    module_host::ChildLaunch launch =
        toolLaunch({{"run", "-t", "ram", "-s", "sse", "-k", "4K,8K", "-T", "2", "-r", "1"}}, dir, "", "");
    launch.terminal = true;
    module_host::ChildProcess tool;
    std::string error;
    ASSERT_TRUE(tool.start(launch, error)) << error;
    int exitCode = -1;
    ASSERT_TRUE(tool.wait(toolTimeoutSeconds, exitCode));
    const std::string output = tool.terminalOutput(); // everything the tool wrote to its terminal
    EXPECT_EQ(exitCode, 0) << output;
    // Said before the first run: two runs of 2 s, each reckoned a second
    // longer for the module's start until a run has shown its own.
    const std::string::size_type announced = output.find("sweep: 2 cases, 2 runs of 2 s: about 0:06\r\n");
    const std::string::size_type first = output.find("\r[1/2] RAM SSE 4K #1  ");
    const std::string::size_type second = output.find("\r[2/2] RAM SSE 8K #1  ");
    ASSERT_NE(first, std::string::npos) << output;
    ASSERT_NE(second, std::string::npos) << output;
    ASSERT_NE(announced, std::string::npos) << output;
    EXPECT_LT(announced, first) << output;
    // Elapsed and planned seconds, and the time left for the sweep. How
    // often the line is redrawn within a run depends on the scheduler (a
    // loaded machine may show one run only at 0 s), so the elapsed count is
    // checked over the whole sweep: it must move past 0 somewhere.
    const std::regex shown(R"(\r\[[12]/2\] RAM SSE [48]K #1  ([0-9]+)/2 s  sweep left [0-9]+:[0-9]{2})");
    int lines = 0;
    int mostElapsed = -1;
    for (std::sregex_iterator it(output.begin(), output.end(), shown), end; it != end; ++it) {
        ++lines;
        mostElapsed = std::max(mostElapsed, std::stoi((*it)[1].str()));
    }
    EXPECT_GE(lines, 2) << output;
    EXPECT_GE(mostElapsed, 1) << output;
    // Rewritten, not continued: no line end until the table.
    const std::string::size_type table = output.find("MF: MFLOP/s");
    ASSERT_NE(table, std::string::npos) << output;
    EXPECT_GT(output.find('\n', first), table) << output;
    EXPECT_EQ(output.substr(0, table).find(" ok "), std::string::npos) << "a plain progress line:\n" << output;
}

} // namespace
