#pragma once
// Writing a whole text file.
#include <string>

namespace host_tool {

// False with a message when the file cannot be written.
bool writeTextFile(const std::string& path, const std::string& text, std::string& error);

} // namespace host_tool
