#include "host/child_process.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace module_host {

namespace {

std::string upperNameOf(const std::string& setting)
{
    // "=C:=C:\\folder" names the drive's folder: its name begins after the first '='.
    std::string name = setting.substr(0, setting.find('=', 1));
    for (char& c : name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

// The parent's environment with the launch's settings on top, as the block
// CreateProcessA takes: sorted by name without regard to case, each setting
// ended by a NUL, and one more NUL at the end.
std::vector<char> environmentBlock(const std::vector<std::string>& additions)
{
    std::vector<std::string> settings = additions;
    char* parent = GetEnvironmentStringsA();
    for (const char* entry = parent; *entry != '\0'; entry += std::strlen(entry) + 1) {
        const std::string setting = entry;
        const bool replaced = std::any_of(additions.begin(), additions.end(), [&](const std::string& addition) {
            return upperNameOf(addition) == upperNameOf(setting);
        });
        if (!replaced) {
            settings.push_back(setting);
        }
    }
    FreeEnvironmentStringsA(parent);
    std::stable_sort(settings.begin(), settings.end(), [](const std::string& a, const std::string& b) {
        return upperNameOf(a) < upperNameOf(b);
    });
    std::vector<char> block;
    for (const std::string& setting : settings) {
        block.insert(block.end(), setting.begin(), setting.end());
        block.push_back('\0');
    }
    block.push_back('\0');
    return block;
}

// Handles the child inherits as standard input, output and error, when any
// output goes to a file; closed by the parent once the child has them.
struct ChildStreams {
    HANDLE handles[3] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};

    ~ChildStreams()
    {
        for (HANDLE handle : handles) {
            if (handle != INVALID_HANDLE_VALUE) {
                CloseHandle(handle);
            }
        }
    }
};

HANDLE inheritableCopy(DWORD which)
{
    HANDLE copy = INVALID_HANDLE_VALUE;
    const HANDLE own = GetStdHandle(which);
    if (own != nullptr && own != INVALID_HANDLE_VALUE) {
        DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
    }
    return copy;
}

bool openOutput(const std::string& path, DWORD which, HANDLE& handle, std::string& error)
{
    if (path.empty()) {
        handle = inheritableCopy(which);
        return true;
    }
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = "cannot open " + path + ": error " + std::to_string(GetLastError());
        return false;
    }
    return true;
}

bool openStreams(const ChildLaunch& launch, ChildStreams& streams, std::string& error)
{
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    streams.handles[0] = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return openOutput(launch.outputPath, STD_OUTPUT_HANDLE, streams.handles[1], error)
           && openOutput(launch.errorOutputPath, STD_ERROR_HANDLE, streams.handles[2], error);
}

const char* posixOnlyRequest(const ChildLaunch& launch)
{
    if (!launch.emulator.empty()) {
        return "an emulator";
    }
    if (launch.ownProcessGroup) {
        return "a process group of its own";
    }
    if (launch.terminal) {
        return "a terminal";
    }
    return nullptr;
}

} // namespace

std::string ChildProcess::commandLine(const ChildLaunch& launch)
{
    std::string line = "\"" + launch.program + "\"";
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
    if (const char* request = posixOnlyRequest(launch)) {
        error = std::string("cannot give a Windows child ") + request;
        return false;
    }
    // The affinity mask has one bit per core: a shift past its width is undefined.
    if (launch.core < -1 || launch.core >= static_cast<int>(8 * sizeof(DWORD_PTR))) {
        error = "core " + std::to_string(launch.core) + " is beyond the cores a process can be pinned to";
        return false;
    }
    const bool redirected = !launch.outputPath.empty() || !launch.errorOutputPath.empty();
    ChildStreams streams;
    if (redirected && !openStreams(launch, streams, error)) {
        return false;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (redirected) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = streams.handles[0];
        startup.hStdOutput = streams.handles[1];
        startup.hStdError = streams.handles[2];
    }
    std::string line = commandLine(launch);
    std::vector<char> writable(line.begin(), line.end()); // CreateProcessA may write to it
    writable.push_back('\0');
    std::vector<char> environment = environmentBlock(launch.environment);
    const char* folder = launch.workingDirectory.empty() ? nullptr : launch.workingDirectory.c_str();
    PROCESS_INFORMATION info{};
    // Suspended until it is pinned, so that it runs no instruction elsewhere.
    if (!CreateProcessA(launch.program.c_str(), writable.data(), nullptr, nullptr, redirected ? TRUE : FALSE,
                        CREATE_SUSPENDED, launch.environment.empty() ? nullptr : environment.data(), folder, &startup,
                        &info)) {
        error = "cannot run " + launch.program + ": CreateProcessA failed with error " + std::to_string(GetLastError());
        return false;
    }
    process_ = info.hProcess;
    thread_ = info.hThread;
    processId_ = info.dwProcessId;
    threadId_ = info.dwThreadId;
    running_ = true;
    if (launch.core >= 0 && !SetProcessAffinityMask(info.hProcess, static_cast<DWORD_PTR>(1) << launch.core)) {
        error = "cannot pin it to core " + std::to_string(launch.core) + ": SetProcessAffinityMask failed with error "
                + std::to_string(GetLastError());
        kill();
        return false;
    }
    if (ResumeThread(info.hThread) == static_cast<DWORD>(-1)) {
        error = "cannot resume it: ResumeThread failed with error " + std::to_string(GetLastError());
        kill();
        return false;
    }
    terminalOutput_.clear();
    return true;
}

bool ChildProcess::requestStop()
{
    return running_ && PostThreadMessageA(threadId_, WM_QUIT, stoppedExitCodeWindows, 0) != 0;
}

bool ChildProcess::wait(double deadlineSeconds, int& exitCode)
{
    if (!running_) {
        return false;
    }
    const DWORD milliseconds = static_cast<DWORD>(std::max(0.0, deadlineSeconds) * 1000.0);
    if (WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0) {
        return false;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    exitCode = static_cast<int>(code);
    release();
    return true;
}

void ChildProcess::waitForAny(const std::vector<ChildProcess*>& children, double seconds)
{
    std::vector<HANDLE> processes;
    for (const ChildProcess* child : children) {
        if (child->running_) {
            processes.push_back(child->process_);
        }
    }
    if (processes.empty()) {
        return;
    }
    DWORD milliseconds = static_cast<DWORD>(std::max(0.0, seconds) * 1000.0);
    // One wait takes at most MAXIMUM_WAIT_OBJECTS handles: beyond them, the
    // rest are looked at every 5 ms.
    if (processes.size() > MAXIMUM_WAIT_OBJECTS) {
        processes.resize(MAXIMUM_WAIT_OBJECTS);
        milliseconds = std::min<DWORD>(milliseconds, 5);
    }
    WaitForMultipleObjects(static_cast<DWORD>(processes.size()), processes.data(), FALSE, milliseconds);
}

void ChildProcess::kill()
{
    if (running_) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, INFINITE);
        release();
    }
}

void ChildProcess::release()
{
    CloseHandle(process_);
    CloseHandle(thread_);
    running_ = false;
}

} // namespace module_host
