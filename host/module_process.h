#pragma once
// Starts the module as a child process, waits for it and stops it.
#include <string>
#include <vector>

namespace tarne_host {

struct ModuleLaunch {
    std::string program;                // path of the module
    std::vector<std::string> arguments; // the command line after the program name, word by word
    std::string workingDirectory;       // where a relative report path lands
    // POSIX only: a program the module is run through, with its own
    // arguments, e.g. {"qemu-i386", "-cpu", "athlon"}.
    std::vector<std::string> emulator;
    // POSIX only: when not empty, the module's standard error goes to this
    // file (where it says why it refused to start).
    std::string errorOutputPath;
};

class ModuleProcess {
public:
    ModuleProcess() = default;
    ModuleProcess(const ModuleProcess&) = delete;
    ModuleProcess& operator=(const ModuleProcess&) = delete;
    // Kills a child that still runs, so that no caller leaves one behind.
    ~ModuleProcess();

    // On Windows the arguments are joined with single blanks after the
    // quoted program name into one command line; on POSIX they are passed
    // as they are, and the module joins them the same way.
    bool start(const ModuleLaunch& launch, std::string& error);

    // Waits at most timeoutSeconds for the child to end. True when it ended;
    // exitCode then holds its exit code (POSIX: minus the signal number when
    // a signal ended it without the module handling it).
    bool wait(double timeoutSeconds, int& exitCode);

    // Ends the child at once and reaps it.
    void kill();

#ifdef _WIN32
    unsigned long processId() const { return processId_; }
    unsigned long threadId() const { return threadId_; }
#else
    int processId() const { return pid_; }
    // SIGTERM, which the module takes as its stop request (exit code 143).
    bool requestStop();
#endif

private:
    bool running_ = false;
#ifdef _WIN32
    void* process_ = nullptr; // HANDLE
    void* thread_ = nullptr;  // HANDLE
    unsigned long processId_ = 0;
    unsigned long threadId_ = 0;
#else
    int pid_ = -1;
#endif
};

} // namespace tarne_host
