#pragma once
// Text from result files put into HTML and SVG: every character that could
// open a tag, an entity or end an attribute escaped, so that a host name such
// as "<script>" is shown as text.
#include <string>

namespace host_tool {

std::string htmlEscaped(const std::string& text);

} // namespace host_tool
