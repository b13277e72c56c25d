// A test helper for Windows: runs a program in a new job object with memory
// limits, as a batch system or a service manager would start it, and says on
// standard error whether the system kept the limits (Wine 8.0 accepts them
// but reads every limit back as none).
//
//   memory_job PROCESS_MB JOB_MB PROGRAM [ARGUMENT...]
//
// A limit of 0 is not set. Exits with the program's exit code; 120 when the
// job or the program cannot be set up.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int exitSetUpFailed = 120;

int fail(const char* what)
{
    std::fprintf(stderr, "memory_job: %s failed (error %lu)\n", what, GetLastError());
    return exitSetUpFailed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: memory_job PROCESS_MB JOB_MB PROGRAM [ARGUMENT...]\n");
        return exitSetUpFailed;
    }
    const SIZE_T processBytes = static_cast<SIZE_T>(std::strtoul(argv[1], nullptr, 10)) << 20;
    const SIZE_T jobBytes = static_cast<SIZE_T>(std::strtoul(argv[2], nullptr, 10)) << 20;
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (job == nullptr) {
        return fail("CreateJobObject");
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    if (processBytes != 0) {
        limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        limits.ProcessMemoryLimit = processBytes;
    }
    if (jobBytes != 0) {
        limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_JOB_MEMORY;
        limits.JobMemoryLimit = jobBytes;
    }
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        return fail("SetInformationJobObject");
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION readBack{};
    if (!QueryInformationJobObject(job, JobObjectExtendedLimitInformation, &readBack, sizeof readBack, nullptr)) {
        return fail("QueryInformationJobObject");
    }
    const bool kept = readBack.BasicLimitInformation.LimitFlags == limits.BasicLimitInformation.LimitFlags
                      && readBack.ProcessMemoryLimit == limits.ProcessMemoryLimit
                      && readBack.JobMemoryLimit == limits.JobMemoryLimit;
    std::fprintf(stderr, "memory_job: limits %s\n", kept ? "kept" : "not kept");
    std::fflush(stderr);

    // Started suspended and put into the job before its first instruction,
    // so that everything it starts is in the job too.
    std::string commandLine;
    for (int i = 3; i < argc; ++i) {
        commandLine += (i > 3 ? " \"" : "\"") + std::string(argv[i]) + "\"";
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &child)) {
        return fail("CreateProcess");
    }
    if (!AssignProcessToJobObject(job, child.hProcess)) {
        TerminateProcess(child.hProcess, exitSetUpFailed);
        return fail("AssignProcessToJobObject");
    }
    ResumeThread(child.hThread);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD exitCode = exitSetUpFailed;
    GetExitCodeProcess(child.hProcess, &exitCode);
    return static_cast<int>(exitCode);
}
