#pragma once
// A case's identity as every output writes it: test, set, size and copies.
// One function per format writes it and one reads it back, so that no output
// can leave a dimension out and no reader can merge one-copy and k-copy rows.
#include "host_tool/export/json_fields.h"
#include "host_tool/model/cases.h"

#include <nlohmann/json.hpp>

#include <string>

namespace host_tool {

// {"test": "RAM", "set": "SSE2", "sizeKb": 65536, "copies": 2}; sizeKb is
// null for CPU. Callers add their own keys after these.
nlohmann::ordered_json caseIdentityJson(const CaseSpec& spec);

// The identity from an object that holds those keys ("copies" may be
// absent: files of one copy per case; "sizeKb" is not read for CPU). A
// FieldError names the key that is missing, of another type, an unknown
// word or a size outside the test's table.
CaseSpec caseIdentityFromJson(const JsonField& entry);

// The most copies a case may have in a file: one a core, of the 1024 cores
// run may name.
constexpr int maxCopies = 1024;

// The CSV columns of the identity, and one case's fields for them:
// "test,set,size_kb,copies" and "RAM,SSE2,65536,2" (size_kb empty for CPU).
extern const char* const caseIdentityCsvColumns;
std::string caseIdentityCsv(const CaseSpec& spec);

// Quoted, with inner quotes doubled, when the text holds a comma, a quote or
// a line end.
std::string csvField(const std::string& text);

} // namespace host_tool
