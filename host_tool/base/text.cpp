/*
 * Cuts blanks and tabs off both ends of a text.
 */
#include "host_tool/base/text.h"

namespace host_tool {

std::string trimmed(const std::string& text)
{
    const std::string::size_type first = text.find_first_not_of(" \t");
    // Empty or all blank: there is no first character to cut from.
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace host_tool
