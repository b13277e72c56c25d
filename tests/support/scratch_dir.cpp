#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

long thisProcessId()
{
#ifdef _WIN32
    return static_cast<long>(GetCurrentProcessId());
#else
    return static_cast<long>(getpid());
#endif
}

// Test name and process id: readable when a test leaves it behind, and
// distinct when builds run their tests at the same time.
std::string uniqueName()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("tarne_test_") + test->test_suite_name() + "_" + test->name();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '_'; }, '_');
    return name + "_" + std::to_string(thisProcessId());
}

} // namespace

ScratchDir::ScratchDir()
{
    const fs::path directory = fs::temp_directory_path() / uniqueName();
    fs::remove_all(directory);
    fs::create_directory(directory);
    path_ = directory.string();
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored; // a failed clean-up must not fail the test
    fs::remove_all(path_, ignored);
}

std::string ScratchDir::file(const std::string& name) const
{
    return (fs::path(path_) / name).string();
}

std::vector<std::string> ScratchDir::entries() const
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string fileContent(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
