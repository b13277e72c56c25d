/*
 * Writes a text to a file in place, byte for byte.
 */
#include "host_tool/base/text_file.h"

#include <fstream>

namespace host_tool {

bool writeTextFile(const std::string& path, const std::string& text, std::string& error)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
    // Closing flushes the buffer, so a late write error shows in the test below.
    file.close();
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace host_tool
