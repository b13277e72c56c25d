#include "host/module_process.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarne_host {

namespace {

void sleepMilliseconds(long milliseconds)
{
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

double monotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace

ModuleProcess::~ModuleProcess()
{
    kill();
}

bool ModuleProcess::start(const ModuleLaunch& launch, std::string& error)
{
    std::vector<std::string> words = launch.emulator;
    words.push_back(launch.program);
    words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // Standard input from /dev/null: the module reads Escape from a
        // terminal on its standard input and must not take ours.
        const int nothing = open("/dev/null", O_RDONLY);
        if (nothing >= 0) {
            dup2(nothing, STDIN_FILENO);
            close(nothing);
        }
        if (!launch.errorOutputPath.empty()) {
            const int errors = open(launch.errorOutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (errors >= 0) {
                dup2(errors, STDERR_FILENO);
                close(errors);
            }
        }
        if (chdir(launch.workingDirectory.c_str()) != 0) {
            _exit(126);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    pid_ = pid;
    running_ = true;
    return true;
}

bool ModuleProcess::wait(double timeoutSeconds, int& exitCode)
{
    if (!running_) {
        return false;
    }
    const double deadline = monotonicSeconds() + timeoutSeconds;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            running_ = false;
            exitCode = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
            return true;
        }
        if (done < 0 || monotonicSeconds() >= deadline) {
            return false;
        }
        sleepMilliseconds(5);
    }
}

void ModuleProcess::kill()
{
    if (running_) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        running_ = false;
    }
}

bool ModuleProcess::requestStop()
{
    return running_ && ::kill(pid_, SIGTERM) == 0;
}

} // namespace tarne_host
