/*
 * Creates a folder under a random name in the system's temporary folder, trying again while the
 * name is taken.
 */
#include "host_tool/base/scratch_folder.h"

#include <cstdio>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace host_tool {

std::string newScratchFolder(const std::string& prefix, std::string& error)
{
    std::error_code problem;
    const fs::path parent = fs::temp_directory_path(problem);
    if (problem) {
        error = "no temporary folder: " + problem.message();
        return "";
    }
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // The mask leaves 32 bits, so the suffix is a dash and eight digits: 0x1f gives
        // "-0000001f".
        std::snprintf(name, sizeof name, "-%08llx", static_cast<unsigned long long>(random() & 0xffffffffULL));
        const fs::path folder = parent / (prefix + name);
        // create_directory is the system's mkdir: false when the name is taken.
        if (fs::create_directory(folder, problem)) {
            return folder.string();
        }
        // A real error, such as a missing permission, would meet the next name too, so only a
        // taken name leads to another attempt.
        if (problem) {
            error = "cannot create a scratch folder in " + parent.string() + ": " + problem.message();
            return "";
        }
    }
    error = "cannot create a scratch folder in " + parent.string() + ": every name tried was taken";
    return "";
}

} // namespace host_tool
