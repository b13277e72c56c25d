/*
 * Turns a Reference into a JSON document and reads such a document back. Both directions take a
 * case's identity from the same pair of shared helpers and its unit from unitName, so what is
 * written can be matched on reading. The reader settles format and version before the other
 * fields, holds each figure to a range and builds a local Reference. The caller's object changes
 * only once the whole document has passed.
 */
#include "host_tool/analysis/reference_json.h"

#include "host_tool/export/case_identity.h"
#include "host_tool/export/json_fields.h"
#include "host_tool/export/json_input.h"

using json = nlohmann::ordered_json;

namespace host_tool {

json referenceToJson(const Reference& reference)
{
    // An explicit array, so that a reference without kinds is written as [] and not as null.
    json kinds = json::array();
    for (const ReferenceKind& kind : reference.kinds) {
        json cases = json::array();
        for (const ReferenceCase& c : kind.cases) {
            // The identity fields come first and update adds the figures after them; ordered_json
            // keeps this order in the file.
            json entry = caseIdentityJson(c.spec);
            entry.update(json{{"unit", unitName(c.spec.test)},
                              {"value", c.value},
                              {"spreadPercent", c.spreadPercent},
                              {"bandPercent", c.bandPercent},
                              {"machines", c.machines},
                              {"runs", c.runs}});
            cases.push_back(entry);
        }
        kinds.push_back({{"kind", kind.kind}, {"machines", kind.machines}, {"cases", cases}});
    }
    return {{"format", referenceFormat},
            {"version", referenceVersion},
            {"floorPercent", reference.floorPercent},
            {"spreadFactor", reference.spreadFactor},
            {"kinds", kinds}};
}

bool loadReferenceFile(const std::string& path, Reference& reference, std::string& error)
{
    json document;
    if (!readJsonFile(path, document, error)) {
        error = "the reference: " + error;
        return false;
    }
    try {
        const JsonField top(document);
        if (top.text("format", Presence::required) != std::string(referenceFormat)) {
            top.field("format").fail(std::string("not \"") + referenceFormat + "\"");
        }
        // A whole number in the range but of another version, such as 2, is refused here with "not
        // 1".
        if (top.whole("version", 0, 1000000, Presence::required) != referenceVersion) {
            top.field("version").fail("not " + std::to_string(referenceVersion));
        }
        Reference read;
        // The dereferences here and below rely on Presence::required never handing back an empty
        // optional.
        read.floorPercent = *top.number("floorPercent", 0, 100, Presence::required);
        read.spreadFactor = *top.number("spreadFactor", 1, 100, Presence::required);
        for (const JsonField& kindField : top.field("kinds").elements(100000)) {
            ReferenceKind kind;
            kind.kind = *kindField.text("kind", Presence::required);
            for (const JsonField& label : kindField.field("machines").elements(1000000)) {
                kind.machines.push_back(label.text());
            }
            for (const JsonField& caseField : kindField.field("cases").elements(100000)) {
                ReferenceCase c;
                c.spec = caseIdentityFromJson(caseField);
                // The unit follows from the case's test, so it can be checked only after the
                // identity is read.
                if (caseField.text("unit", Presence::required) != std::string(unitName(c.spec.test))) {
                    caseField.field("unit").fail(std::string("not ") + unitName(c.spec.test));
                }
                c.value = *caseField.number("value", 1e-9, 1e15, Presence::required);
                c.spreadPercent = *caseField.number("spreadPercent", 0, 1e9, Presence::required);
                // The band is taken as stored, not worked out again from the spread, the floor and
                // the factor.
                c.bandPercent = *caseField.number("bandPercent", 0, 100, Presence::required);
                c.machines = static_cast<int>(*caseField.whole("machines", 1, 1000000, Presence::required));
                c.runs = static_cast<int>(*caseField.whole("runs", 0, 1000000000, Presence::required));
                kind.cases.push_back(c);
            }
            read.kinds.push_back(kind);
        }
        reference = read;
        return true;
    } catch (const FieldError& problem) {
        // A failed check anywhere above lands here, with reference still as the caller passed it.
        error = "the reference " + path + ": " + problem.what();
        return false;
    }
}

} // namespace host_tool
