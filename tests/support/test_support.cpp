#include "tests/support/test_support.h"

#include "driver/report.h"
#include "shell/module_main.h"
#include "shell/start_module.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string current;
    for (char c : text) {
        if (c == '\n') {
            if (!current.empty() && current.back() == '\r') {
                current.pop_back();
            }
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        lines.push_back(current); // an unterminated last line
    }
    return lines;
}

} // namespace

std::string markerWord()
{
    return TARNE_MARKER_WORD;
}

std::string markedLine(const std::string& words)
{
    return markerWord() + " " + words;
}

int startWith(const std::string& line)
{
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back('\0');
    return startModule(nullptr, writable.data(), 0);
}

int runModuleWith(const std::string& line)
{
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back('\0');
    return moduleMain(nullptr, nullptr, writable.data(), 0);
}

void captureReport()
{
    if (report != nullptr) {
        std::fclose(report);
    }
    report = std::tmpfile();
}

std::vector<std::string> reportLines()
{
    std::fflush(report);
    const long end = std::ftell(report);
    std::string text(static_cast<size_t>(end), '\0');
    std::rewind(report);
    const size_t got = std::fread(&text[0], 1, text.size(), report);
    text.resize(got);
    std::fseek(report, 0, SEEK_END);
    return splitLines(text);
}

ScratchWorkingDirectory::ScratchWorkingDirectory() : previous_(std::filesystem::current_path().string())
{
    std::filesystem::current_path(directory_.path());
}

ScratchWorkingDirectory::~ScratchWorkingDirectory()
{
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

bool ScratchWorkingDirectory::exists(const std::string& name) const
{
    return std::filesystem::exists(directory_.file(name));
}

std::vector<std::string> ScratchWorkingDirectory::lines(const std::string& name) const
{
    std::ifstream file(directory_.file(name), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return splitLines(text);
}
