#pragma once
// A JSON file read back within limits: a file of another program or a
// damaged one costs no more than these, whatever it holds.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace host_tool {

// A sweep's file holds about 20 bytes a second of module time; 64 MiB is
// weeks of runs, and its document a few hundred MB at most.
constexpr std::size_t maxJsonFileBytes = std::size_t(64) << 20;
// The deepest that tarne_host writes is 8 (a copy's periodic figures).
constexpr int maxJsonDepth = 64;

// The document of the file at path; false with a one-line message that
// names the file when it cannot be read, is larger than maxJsonFileBytes,
// is not JSON (with the byte where that is seen) or is nested deeper than
// maxJsonDepth. Parsing stops at the first of these.
bool readJsonFile(const std::string& path, nlohmann::ordered_json& document, std::string& error);

} // namespace host_tool
