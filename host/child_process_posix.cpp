#include "host/child_process.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace module_host {

namespace {

double monotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The step of the child's preparation that failed, sent to the parent with
// errno through a pipe that closes when exec succeeds.
enum class ChildStep : int { Folder, Core, Run };

struct ChildFailure {
    ChildStep step;
    int error;
};

std::vector<char*> pointersTo(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(&word[0]);
    }
    pointers.push_back(nullptr);
    return pointers;
}

std::string nameOf(const std::string& setting)
{
    return setting.substr(0, setting.find('='));
}

// The parent's environment with the launch's settings on top.
std::vector<std::string> childEnvironment(const std::vector<std::string>& additions)
{
    std::vector<std::string> settings;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string setting = *entry;
        bool replaced = false;
        for (const std::string& addition : additions) {
            replaced = replaced || nameOf(addition) == nameOf(setting);
        }
        if (!replaced) {
            settings.push_back(setting);
        }
    }
    settings.insert(settings.end(), additions.begin(), additions.end());
    return settings;
}

// Descriptors the child takes as standard input, output and error, opened
// by the parent (close-on-exec), so that a file that cannot be opened fails
// the start. -1: the parent's own.
struct ChildStreams {
    int input = -1;
    int output = -1;
    int error = -1;
    int terminal = -1; // the pseudo-terminal's parent side

    ~ChildStreams()
    {
        for (int descriptor : {input, output, error}) {
            if (descriptor >= 0) {
                close(descriptor);
            }
        }
    }
};

bool openOutput(const std::string& path, int& descriptor, std::string& error)
{
    if (path.empty()) {
        return true;
    }
    descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool openStreams(const ChildLaunch& launch, ChildStreams& streams, std::string& error)
{
    if (launch.terminal) {
        int child = -1;
        if (openpty(&streams.terminal, &child, nullptr, nullptr, nullptr) != 0) {
            error = std::string("openpty: ") + std::strerror(errno);
            return false;
        }
        fcntl(streams.terminal, F_SETFD, FD_CLOEXEC);
        fcntl(child, F_SETFD, FD_CLOEXEC);
        streams.input = child;
        streams.output = dup(child);
        streams.error = dup(child);
        return true;
    }
    // Standard input from /dev/null: the module reads Escape from a terminal
    // on its standard input and must not take ours.
    streams.input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    return openOutput(launch.outputPath, streams.output, error)
           && openOutput(launch.errorOutputPath, streams.error, error);
}

// Between fork and exec: only async-signal-safe calls, on data prepared
// before the fork. Returns only when a step failed.
ChildFailure prepareAndRun(const ChildLaunch& launch, const ChildStreams& streams, const cpu_set_t* cores,
                           char* const* argv, char* const* envp)
{
    if (cores != nullptr && sched_setaffinity(0, sizeof *cores, cores) != 0) {
        return {ChildStep::Core, errno};
    }
    // A fresh child leads no group yet, so that these cannot fail.
    if (launch.terminal) {
        setsid();
        ioctl(streams.input, TIOCSCTTY, 0);
    } else if (launch.ownProcessGroup) {
        setpgid(0, 0);
    }
    const int descriptors[] = {streams.input, streams.output, streams.error};
    for (int stream = 0; stream < 3; ++stream) {
        if (descriptors[stream] >= 0) {
            dup2(descriptors[stream], stream);
        }
    }
    if (!launch.workingDirectory.empty() && chdir(launch.workingDirectory.c_str()) != 0) {
        return {ChildStep::Folder, errno};
    }
    execvpe(argv[0], argv, envp);
    return {ChildStep::Run, errno};
}

[[noreturn]] void runChild(const ChildLaunch& launch, const ChildStreams& streams, const cpu_set_t* cores,
                           char* const* argv, char* const* envp, int report)
{
    const ChildFailure failure = prepareAndRun(launch, streams, cores, argv, envp);
    const ssize_t written = write(report, &failure, sizeof failure);
    (void)written; // an empty pipe has room for it
    _exit(127);
}

std::string describe(const ChildFailure& failure, const ChildLaunch& launch, const std::string& program)
{
    std::string what;
    switch (failure.step) {
    case ChildStep::Folder: what = "cannot enter the folder " + launch.workingDirectory; break;
    case ChildStep::Core: what = "cannot pin it to core " + std::to_string(launch.core); break;
    case ChildStep::Run: what = "cannot run " + program; break;
    }
    return what + ": " + std::strerror(failure.error);
}

void readAvailable(int terminal, std::string& output, int pollMilliseconds)
{
    pollfd ready{terminal, POLLIN, 0};
    while (poll(&ready, 1, pollMilliseconds) > 0 && (ready.revents & (POLLIN | POLLHUP)) != 0) {
        char buffer[4096];
        const ssize_t count = read(terminal, buffer, sizeof buffer);
        if (count <= 0) {
            return; // EIO once the child's side is closed
        }
        output.append(buffer, static_cast<size_t>(count));
        pollMilliseconds = 0;
    }
}

// A descriptor that becomes readable when the process ends, so that a wait
// sleeps in the kernel until then; -1 where the kernel has none (Linux
// before 5.3). Waking every few milliseconds instead would take time from
// module copies that measure on every core.
int processEndDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

} // namespace

std::string ChildProcess::commandLine(const ChildLaunch& launch)
{
    std::string line;
    for (const std::string& word : launch.emulator) {
        line += word + " ";
    }
    line += launch.program;
    for (const std::string& argument : launch.arguments) {
        line += " " + argument;
    }
    return line;
}

ChildProcess::~ChildProcess()
{
    kill();
}

bool ChildProcess::start(const ChildLaunch& launch, std::string& error)
{
    if (running_) {
        error = "a child is already running";
        return false;
    }
    if (launch.core < -1 || launch.core >= CPU_SETSIZE) {
        error = "core " + std::to_string(launch.core) + " is beyond the cores a process can be pinned to";
        return false;
    }
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (launch.core >= 0) {
        CPU_SET(launch.core, &cores);
    }
    std::vector<std::string> words = launch.emulator;
    words.push_back(launch.program);
    words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<std::string> settings = childEnvironment(launch.environment);
    const std::vector<char*> argv = pointersTo(words);
    const std::vector<char*> envp = pointersTo(settings);
    ChildStreams streams;
    if (!openStreams(launch, streams, error)) {
        return false;
    }
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        runChild(launch, streams, launch.core >= 0 ? &cores : nullptr, argv.data(), envp.data(), report[1]);
    }
    close(report[1]);
    if (pid < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        close(report[0]);
        return false;
    }
    ChildFailure failure{};
    ssize_t count;
    do {
        count = read(report[0], &failure, sizeof failure);
    } while (count < 0 && errno == EINTR);
    close(report[0]);
    if (count == static_cast<ssize_t>(sizeof failure)) {
        waitpid(pid, nullptr, 0);
        error = describe(failure, launch, words[0]);
        if (streams.terminal >= 0) {
            close(streams.terminal);
        }
        return false;
    }
    processId_ = static_cast<unsigned long>(pid);
    ownProcessGroup_ = launch.ownProcessGroup || launch.terminal;
    terminal_ = streams.terminal;
    ended_ = processEndDescriptor(pid);
    terminalOutput_.clear();
    running_ = true;
    return true;
}

bool ChildProcess::requestStop()
{
    return running_ && ::kill(static_cast<pid_t>(processId_), SIGTERM) == 0;
}

bool ChildProcess::wait(double deadlineSeconds, int& exitCode)
{
    if (!running_) {
        return false;
    }
    const pid_t pid = static_cast<pid_t>(processId_);
    const double deadline = monotonicSeconds() + deadlineSeconds;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            exitCode = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
            closeDescriptors();
            running_ = false;
            return true;
        }
        const double left = deadline - monotonicSeconds();
        if (done < 0 || left <= 0) {
            return false;
        }
        waitForAny({this}, left);
    }
}

void ChildProcess::waitForAny(const std::vector<ChildProcess*>& children, double seconds)
{
    std::vector<pollfd> events;
    bool everyEndSeen = true;
    for (const ChildProcess* child : children) {
        if (!child->running_) {
            continue;
        }
        if (child->ended_ >= 0) {
            events.push_back({child->ended_, POLLIN, 0});
        } else {
            everyEndSeen = false;
        }
        // What a child writes to its terminal is read as it comes, so that
        // the child never blocks on a full terminal.
        if (child->terminal_ >= 0) {
            events.push_back({child->terminal_, POLLIN, 0});
        }
    }
    // Where the kernel gives no descriptor for a child's end, a look every 5 ms.
    const double longest = everyEndSeen ? seconds : std::min(seconds, 0.005);
    poll(events.data(), events.size(), static_cast<int>(std::ceil(std::max(0.0, longest) * 1000.0)));
    for (ChildProcess* child : children) {
        child->readTerminal();
    }
}

void ChildProcess::readTerminal()
{
    if (terminal_ >= 0) {
        readAvailable(terminal_, terminalOutput_, 0);
    }
}

void ChildProcess::kill()
{
    if (running_) {
        const pid_t pid = static_cast<pid_t>(processId_);
        ::kill(ownProcessGroup_ ? -pid : pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        closeDescriptors();
        running_ = false;
    }
}

void ChildProcess::closeDescriptors()
{
    if (terminal_ >= 0) {
        // What the child wrote before it ended is still there to be read.
        readTerminal();
        close(terminal_);
        terminal_ = -1;
    }
    if (ended_ >= 0) {
        close(ended_);
        ended_ = -1;
    }
}

} // namespace module_host
