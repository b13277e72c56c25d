#pragma once
// Small text helpers of the readers of system facts.
#include <string>

namespace host_tool {

// Without the blanks and tabs at either end.
std::string trimmed(const std::string& text);

} // namespace host_tool
