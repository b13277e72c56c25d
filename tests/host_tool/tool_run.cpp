#include "tool_run.h"

#include "host/module_location.h"

#include <fstream>
#include <iterator>
#include <sstream>

const std::string marker = TARNE_MARKER_WORD;

std::string modulePath()
{
    return module_host::moduleNextToThisProgram();
}

std::string latencyPath()
{
    return module_host::latencyNextToThisProgram();
}

std::string toolPath()
{
    const std::string module = modulePath();
#ifdef _WIN32
    return module.substr(0, module.find_last_of("/\\") + 1) + "tarne_host.exe";
#else
    return module.substr(0, module.find_last_of('/') + 1) + "tarne_host";
#endif
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

nlohmann::json readJson(const std::string& path)
{
    return nlohmann::json::parse(readFile(path), nullptr, false);
}

std::vector<std::string> squeezedLines(const std::string& out)
{
    std::vector<std::string> squeezed;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        std::string joined;
        while (words >> word) {
            joined += (joined.empty() ? "" : " ") + word;
        }
        squeezed.push_back(joined);
    }
    return squeezed;
}
