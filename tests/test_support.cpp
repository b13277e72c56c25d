#include "tests/test_support.h"

#include "driver/report.h"
#include "shell/module_main.h"
#include "shell/start_module.h"

#include <chrono>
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

ScratchDirectory::ScratchDirectory()
{
    // A clock reading and a counter, not std::random_device: under Wine that
    // reaches an instruction some emulated processors lack.
    static unsigned counter = 0;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto base = std::filesystem::temp_directory_path();
    std::filesystem::path candidate;
    do {
        candidate = base / ("TARNE_TEST_" + std::to_string(stamp) + "_" + std::to_string(++counter));
    } while (std::filesystem::exists(candidate));
    std::filesystem::create_directories(candidate);
    directory_ = candidate.string();
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(candidate);
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(directory_, ignored);
}

bool ScratchDirectory::exists(const std::string& name) const
{
    return std::filesystem::exists(std::filesystem::path(directory_) / name);
}

std::vector<std::string> ScratchDirectory::lines(const std::string& name) const
{
    std::ifstream file(std::filesystem::path(directory_) / name, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return splitLines(text);
}
