#pragma once
// The reference file (docs/result-format.md): written by reference, read
// back by check.
#include "host_tool/analysis/reference.h"

#include <nlohmann/json.hpp>

#include <string>

namespace host_tool {

constexpr const char* referenceFormat = "tarne_host reference";
constexpr int referenceVersion = 1;

nlohmann::ordered_json referenceToJson(const Reference& reference);

// False with a one-line message naming the file and what is wrong with it
// when it cannot be read, is not JSON, or is not a reference of this format
// and version with a value and a band for every case.
bool loadReferenceFile(const std::string& path, Reference& reference, std::string& error);

} // namespace host_tool
