/*
 * Tells whether two paths lead to one file, asking the file system when both exist and comparing
 * resolved paths otherwise.
 */
#include "host_tool/base/file_output.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace host_tool {

bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code problem;
    if (fs::exists(a, problem) && fs::exists(b, problem)) {
        return fs::equivalent(a, b, problem);
    }
    // weakly_canonical resolves the part that exists and keeps the rest as spelled.
    const fs::path first = fs::weakly_canonical(fs::absolute(a, problem), problem);
    const fs::path second = fs::weakly_canonical(fs::absolute(b, problem), problem);
    return first == second;
}

} // namespace host_tool
