/*
 * Replaces a file by writing a temporary beside it and renaming that over the target. The order
 * matters: mode, bytes and fsync come before the rename, so the new name never points at
 * unfinished content. A failure at any of these steps ends in one place that removes the
 * temporary.
 */
#include "host_tool/base/file_output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace host_tool {

namespace {

bool writeAll(int descriptor, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        // A signal came before any byte was written, so the same piece is tried again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

} // namespace

bool replaceFile(const std::string& path, const std::string& bytes, std::string& error)
{
    std::error_code ignored;
    fs::path target = path;
    // rename would replace the link itself, so the link is resolved to its target first.
    if (fs::is_symlink(target, ignored)) {
        target = fs::weakly_canonical(fs::absolute(target, ignored), ignored);
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // In the target's folder, because rename cannot cross file systems; "out/a.json" gives
    // "out/.a.json.tarne-XXXXXX", whose X's mkstemp fills in.
    std::string temporary = (folder / ("." + target.filename().string() + ".tarne-XXXXXX")).string();
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; an output gets the mode a new file
    // would, or the mode of the file it replaces.
    struct stat old{};
    mode_t mode = 0666;
    if (::stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, hence the second call; with 022, 0666 becomes
        // 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    bool ok = ::fchmod(descriptor, mode) == 0 && writeAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    // Kept now, since close and unlink may overwrite errno.
    int reason = errno;
    if (::close(descriptor) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        reason = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        error = "cannot write " + path + ": " + std::strerror(reason);
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    const int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folderDescriptor >= 0) {
        ::fsync(folderDescriptor);
        ::close(folderDescriptor);
    }
    return true;
}

} // namespace host_tool
