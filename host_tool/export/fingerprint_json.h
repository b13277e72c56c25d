#pragma once
// The machine's fingerprint in a result file: written from the typed record
// and read back into it, so that the file's facts have one schema, the
// record's.
#include "host_tool/export/json_fields.h"
#include "host_tool/machine/fingerprint.h"

#include <nlohmann/json.hpp>

namespace host_tool {

nlohmann::ordered_json fingerprintJson(const Fingerprint& fingerprint);

// The record from a file's "fingerprint" object. A fact that is missing or
// null stays empty; one of another type than the writer writes, or out of
// its range, is a FieldError naming it.
Fingerprint fingerprintFromJson(const JsonField& object);

// A cache level as the fingerprint and the results write it:
// {"level": 1, "type": "Data", "kb": 32}.
CacheLevel cacheLevelFromJson(const JsonField& entry);

} // namespace host_tool
