/*
 * Runs the tool with plain fork and exec and collects its output through files. runTool starts a
 * ToolProcess, polls it until it ends or the timeout passes, then reads both files. The state
 * shared by the methods is pid_: it is set once fork succeeds and goes back to -1 when wait has
 * reaped the child, so a positive value means there is still a child to signal and reap.
 */
#include "tool_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

void redirect(const std::string& path, int stream)
{
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file >= 0) {
        dup2(file, stream);
        close(file);
    }
}

} // namespace

std::vector<std::string> toolCommand(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = {toolPath()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

// The pointers lead into the strings of words, so words must outlive the result and stay unchanged
// until execv. The closing null is what execv needs to find the end.
std::vector<char*> argvOf(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    return argv;
}

// Ends a child that wait gave up on. The negative number signals the whole process group, so
// modules started by the tool go too; waitpid then leaves no zombie.
ToolProcess::~ToolProcess()
{
    if (pid_ > 0) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool ToolProcess::start(const ToolLaunch& launch, const ScratchDir& dir, const std::string& outPath,
                        const std::string& errPath)
{
    std::vector<std::string> words = toolCommand(launch.arguments);
    std::vector<char*> argv = argvOf(words);
    const pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        // A process group of its own, as a shell gives a command: Ctrl-C
        // reaches the tool and its module alike.
        setpgid(0, 0);
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        redirect(outPath, STDOUT_FILENO);
        redirect(errPath, STDERR_FILENO);
        for (const std::string& setting : launch.environment) {
            const std::string::size_type equals = setting.find('=');
            setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
        if (launch.addressSpaceBytes > 0) {
            const rlimit limit{static_cast<rlim_t>(launch.addressSpaceBytes), static_cast<rlim_t>(launch.addressSpaceBytes)};
            setrlimit(RLIMIT_AS, &limit);
        }
        // Comes after the redirects, so a relative output path is resolved against the caller's
        // folder and not against dir.
        if (chdir(dir.path().c_str()) != 0) {
            _exit(126);
        }
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit skips the exit handlers and stream buffers copied
        // from the test program.
        _exit(127);
    }
    pid_ = pid;
    return true;
}

void ToolProcess::interrupt()
{
    if (pid_ > 0) {
        kill(-pid_, SIGINT);
    }
}

// Polls every 10 ms. False at the deadline leaves the child running and exitCode untouched. A
// child ended by a signal gives the negated signal number, so SIGKILL reads as -9.
bool ToolProcess::wait(double timeoutSeconds, int& exitCode)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            exitCode = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

ToolResult runTool(const ToolLaunch& launch, const ScratchDir& dir, double timeoutSeconds)
{
    ToolResult result;
    const std::string outPath = dir.file("tool-stdout.txt");
    const std::string errPath = dir.file("tool-stderr.txt");
    ToolProcess process;
    if (process.start(launch, dir, outPath, errPath)) {
        result.ended = process.wait(timeoutSeconds, result.exitCode);
    }
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}
