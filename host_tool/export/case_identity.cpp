#include "host_tool/export/case_identity.h"

using json = nlohmann::ordered_json;

namespace host_tool {

json caseIdentityJson(const CaseSpec& spec)
{
    json identity = {
        {"test", testWord(spec.test)},
        {"set", spec.test == Test::Lat ? json(nullptr) : json(setLabel(spec.set))},
        {"sizeKb", spec.test == Test::Cpu ? json(nullptr) : json(spec.sizeKb)},
        {"copies", spec.copies},
    };
    if (spec.test == Test::Lat) {
        identity["load"] = spec.load;
        identity["loadSizeKb"] = spec.load > 0 ? json(spec.loadSizeKb) : json(nullptr);
    }
    return identity;
}

CaseSpec caseIdentityFromJson(const JsonField& entry)
{
    CaseSpec spec;
    const JsonField test = entry.field("test");
    if (!testFromWord(test.text(), spec.test)) {
        test.fail("not CPU, CACHE, RAM or LAT");
    }
    // The latency probe has no set: null, and no other value, there.
    if (spec.test == Test::Lat) {
        if (const std::optional<JsonField> set = entry.field("set", Presence::nullable)) {
            set->fail("not null: LAT has no instruction set");
        }
    } else {
        const JsonField set = entry.field("set");
        if (!setFromWord(set.text(), spec.set)) {
            set.fail("not SSE, SSE2 or 3DNow");
        }
    }
    if (spec.test != Test::Cpu) {
        const std::vector<int> sizes = sizeTable(spec.test);
        spec.sizeKb = static_cast<int>(entry.field("sizeKb").whole(sizes.front(), sizes.back()));
    }
    spec.copies = static_cast<int>(entry.whole("copies", 1, maxCopies, Presence::optional).value_or(1));
    if (spec.test == Test::Lat) {
        spec.load = static_cast<int>(entry.whole("load", 0, maxCopies, Presence::optional).value_or(0));
        if (spec.load > 0) {
            const std::vector<int> sizes = sizeTable(Test::Ram);
            spec.loadSizeKb = static_cast<int>(entry.field("loadSizeKb").whole(sizes.front(), sizes.back()));
        }
    }
    return spec;
}

const char* const caseIdentityCsvColumns = "test,set,size_kb,copies";

std::string caseIdentityCsv(const CaseSpec& spec)
{
    return std::string(testWord(spec.test)) + "," + (spec.test == Test::Lat ? "" : setLabel(spec.set)) + ","
           + (spec.test == Test::Cpu ? "" : std::to_string(spec.sizeKb)) + "," + std::to_string(spec.copies);
}

std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

} // namespace host_tool
