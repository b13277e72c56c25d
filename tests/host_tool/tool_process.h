#pragma once
// POSIX: tarne_host as a child process whose output goes to files, with its
// own environment and address-space limit, that a test can interrupt.
#include "tool_run.h"

#include <sys/types.h>

// The tool's path and the arguments, and the argument vector execv takes,
// which points into words.
std::vector<std::string> toolCommand(const std::vector<std::string>& arguments);
std::vector<char*> argvOf(std::vector<std::string>& words);

class ToolProcess {
public:
    ToolProcess() = default;
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;
    ~ToolProcess(); // kills a tool that still runs

    bool start(const ToolLaunch& launch, const ScratchDir& dir, const std::string& outPath, const std::string& errPath);
    // SIGINT to the tool's process group, as Ctrl-C on a terminal sends it.
    void interrupt();
    bool wait(double timeoutSeconds, int& exitCode);

private:
    pid_t pid_ = -1;
};
