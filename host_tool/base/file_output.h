#pragma once
// Output files replaced whole, and outputs told apart from each other and
// from inputs however their paths are spelled.
#include <string>

namespace host_tool {

// Replaces the file at path with these bytes: they go to a temporary file in
// the same folder, are flushed to the disk and renamed over the old file, so
// that a reader sees the old file or the new one, never a part of either. A
// link is followed: its target is replaced. On failure (a full disk, a folder
// that is gone or may not be written) the old file is left as it was, the
// temporary is removed, and the message names the file and the system's
// reason.
bool replaceFile(const std::string& path, const std::string& bytes, std::string& error);

// Whether two paths name the same file: "x", "./x", "d/../x", a link to x or
// another hard link of it. A path that does not exist yet is taken as its
// folder's real path and its name.
bool sameFile(const std::string& a, const std::string& b);

} // namespace host_tool
