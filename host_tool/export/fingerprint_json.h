#pragma once
// The machine's fingerprint in a result file: written from the typed record
// and read back into it, so that the file's facts have one schema, the
// record's.
#include "host_tool/machine/fingerprint.h"

#include <nlohmann/json.hpp>

namespace host_tool {

nlohmann::ordered_json fingerprintJson(const Fingerprint& fingerprint);

// The record from a file's "fingerprint" object. A fact that is missing,
// null or of another type than the writer writes stays empty.
Fingerprint fingerprintFromJson(const nlohmann::ordered_json& object);

} // namespace host_tool
