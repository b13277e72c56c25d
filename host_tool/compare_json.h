#pragma once
// compare's findings as JSON (shape in docs/result-format.md).
#include "compare.h"

#include <nlohmann/json.hpp>

namespace host_tool {

constexpr const char* comparisonFormat = "tarne_host comparison";
constexpr int comparisonVersion = 1;

nlohmann::ordered_json comparisonToJson(const Comparison& comparison);

} // namespace host_tool
