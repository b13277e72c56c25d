#include "host/module_location.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <unistd.h>
#endif

namespace module_host {

namespace {

std::string runningProgramPath()
{
#ifdef _WIN32
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
#else
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    return length > 0 && length < static_cast<ssize_t>(sizeof path) ? std::string(path, static_cast<size_t>(length)) : std::string();
#endif
}

} // namespace

#ifdef _WIN32
const char moduleFileName[] = "tarne_mark.exe";
const char latencyFileName[] = "tarne_latency.exe";
#else
const char moduleFileName[] = "tarne_mark";
const char latencyFileName[] = "tarne_latency";
#endif

std::string directoryOfThisProgram()
{
    const std::string program = runningProgramPath();
    const std::string::size_type slash = program.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

namespace {

std::string nextToThisProgram(const char* fileName)
{
    const std::string directory = directoryOfThisProgram();
    return directory.empty() ? std::string() : directory + fileName;
}

} // namespace

std::string moduleNextToThisProgram()
{
    return nextToThisProgram(moduleFileName);
}

std::string latencyNextToThisProgram()
{
    return nextToThisProgram(latencyFileName);
}

} // namespace module_host
