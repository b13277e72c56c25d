// Progress on a terminal: one line rewritten in place, no line per run.
#include "tool_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TerminalRun {
    int exitCode = -1;
    std::string output; // everything the tool wrote to its terminal
};

// tarne_host with a pseudo-terminal as its standard input, output and error.
TerminalRun runOnTerminal(const std::vector<std::string>& arguments, const ScratchDir& dir)
{
    std::vector<std::string> words = toolCommand(arguments);
    std::vector<char*> argv = argvOf(words);
    TerminalRun run;
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) {
        return run;
    }
    if (pid == 0) {
        if (chdir(dir.path().c_str()) == 0) {
            execv(argv[0], argv.data());
        }
        _exit(127);
    }
    // Reads until the tool and its modules have closed the terminal.
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(terminal, buffer, sizeof buffer);
        if (count > 0) {
            run.output.append(buffer, static_cast<size_t>(count));
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(Progress, OnATerminalOneLineIsRewrittenInPlace)
{
    ScratchDir dir;
    const TerminalRun run = runOnTerminal({"run", "-t", "ram", "-s", "sse", "-k", "4K,8K", "-T", "2", "-r", "1"}, dir);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string::size_type first = run.output.find("\r[1/2] RAM SSE 4K #1  ");
    const std::string::size_type second = run.output.find("\r[2/2] RAM SSE 8K #1  ");
    ASSERT_NE(first, std::string::npos) << run.output;
    ASSERT_NE(second, std::string::npos) << run.output;
    // Elapsed and planned seconds, and the time left for the sweep.
    EXPECT_NE(run.output.find("\r[1/2] RAM SSE 4K #1  1/2 s  sweep left "), std::string::npos) << run.output;
    // Rewritten, not continued: no line end until the table.
    const std::string::size_type table = run.output.find("MF: MFLOP/s");
    ASSERT_NE(table, std::string::npos) << run.output;
    EXPECT_GT(run.output.find('\n', first), table) << run.output;
    EXPECT_EQ(run.output.substr(0, table).find(" ok "), std::string::npos) << "a plain progress line:\n" << run.output;
}

} // namespace
