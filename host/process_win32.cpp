#include "host/module_process.h"

#include <windows.h>

namespace tarne_host {

ModuleProcess::~ModuleProcess()
{
    kill();
}

bool ModuleProcess::start(const ModuleLaunch& launch, std::string& error)
{
    std::string commandLine = "\"" + launch.program + "\"";
    for (const std::string& argument : launch.arguments) {
        commandLine += ' ';
        commandLine += argument;
    }
    std::vector<char> writable(commandLine.begin(), commandLine.end()); // CreateProcessA may write to it
    writable.push_back('\0');

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(launch.program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        launch.workingDirectory.c_str(), &startup, &info)) {
        error = "CreateProcessA failed with error " + std::to_string(GetLastError());
        return false;
    }
    process_ = info.hProcess;
    thread_ = info.hThread;
    processId_ = info.dwProcessId;
    threadId_ = info.dwThreadId;
    running_ = true;
    return true;
}

bool ModuleProcess::wait(double timeoutSeconds, int& exitCode)
{
    if (!running_) {
        return false;
    }
    const DWORD milliseconds = static_cast<DWORD>(timeoutSeconds * 1000.0);
    if (WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0) {
        return false;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    exitCode = static_cast<int>(code);
    CloseHandle(process_);
    CloseHandle(thread_);
    running_ = false;
    return true;
}

void ModuleProcess::kill()
{
    if (running_) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, INFINITE);
        CloseHandle(process_);
        CloseHandle(thread_);
        running_ = false;
    }
}

} // namespace tarne_host
