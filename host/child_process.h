#pragma once
// A child process, on POSIX and on Windows alike: started with its command
// line, working folder, output files, environment and core; asked to stop,
// waited for with a deadline, or killed.
#include <string>
#include <vector>

namespace module_host {

struct ChildLaunch {
    std::string program;                // path of the program (POSIX: also looked up in PATH)
    std::vector<std::string> arguments; // after the program name, word by word
    std::string workingDirectory;       // empty: the parent's
    // When not empty, standard output or error goes to this file, created or
    // truncated; otherwise the parent's.
    std::string outputPath;
    std::string errorOutputPath;
    std::vector<std::string> environment; // NAME=VALUE, set for the child on top of the parent's
    // The only core the child may run on, from its first instruction; -1: any.
    int core = -1;

    // POSIX only (start() refuses them on Windows):
    // A program the child's program is run through, with its own arguments,
    // e.g. {"qemu-i386", "-cpu", "athlon"} or {"prlimit", "--as=536870912"}.
    std::vector<std::string> emulator;
    // A process group of its own, as a shell gives a command: a signal to the
    // group (Ctrl-C) reaches the child and what it starts, and kill() ends them all.
    bool ownProcessGroup = false;
    // A new pseudo-terminal as standard input, output and error, the child's
    // controlling terminal in a session of its own. What the child writes to
    // it is read while the parent waits: terminalOutput().
    bool terminal = false;
};

// Windows: the exit code a child stopped with requestStop() ends with (the
// WM_QUIT wParam, as Ctrl-C gives); POSIX: 128 + SIGTERM.
constexpr int stoppedExitCodeWindows = 130;

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Kills a child that still runs, so that no caller leaves one behind.
    ~ChildProcess();

    // The command line as the child receives it, built in this one place.
    // Windows: the quoted program name, then the arguments joined with single
    // blanks (the module splits them itself). POSIX: emulator, program and
    // arguments joined with single blanks, for people to read; the words
    // themselves go to the child one by one.
    static std::string commandLine(const ChildLaunch& launch);

    // False, with error set, when the child could not be started as asked:
    // a program that cannot be run, a folder or output file that cannot be
    // opened, a core that cannot be given. A pinned child is never started
    // unpinned.
    bool start(const ChildLaunch& launch, std::string& error);

    // Asks the child to end as the module understands it: SIGTERM on POSIX,
    // WM_QUIT to its main thread on Windows (which has no queue until the
    // child makes one: ask again if it does not end). False when it runs no more.
    bool requestStop();

    // Waits at most deadlineSeconds for the child to end. True when it ended;
    // exitCode then holds its exit code (POSIX: minus the signal number when
    // a signal ended it without the child handling it).
    bool wait(double deadlineSeconds, int& exitCode);

    // Sleeps until one of the children ends or seconds pass; wait(0, ...) on
    // each then tells which. One sleep for all, rather than a short wait on
    // each in turn: the children may be measuring on every core, and each
    // needless wake-up of the host takes time from them.
    static void waitForAny(const std::vector<ChildProcess*>& children, double seconds);

    // Ends the child at once (with its process group, when it has one of its
    // own) and reaps it.
    void kill();

    unsigned long processId() const { return processId_; }

    // What the child wrote to its terminal (ChildLaunch::terminal) so far.
    const std::string& terminalOutput() const { return terminalOutput_; }

private:
    bool running_ = false;
    unsigned long processId_ = 0;
    std::string terminalOutput_;
#ifdef _WIN32
    void release();

    void* process_ = nullptr; // HANDLE
    void* thread_ = nullptr;  // HANDLE
    unsigned long threadId_ = 0;
#else
    void readTerminal();
    void closeDescriptors();

    bool ownProcessGroup_ = false;
    int terminal_ = -1; // the pseudo-terminal's parent side
    int ended_ = -1;    // readable once the child has ended (a pidfd), or -1
#endif
};

} // namespace module_host
