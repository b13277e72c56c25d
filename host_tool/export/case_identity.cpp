#include "host_tool/export/case_identity.h"

using json = nlohmann::ordered_json;

namespace host_tool {

json caseIdentityJson(const CaseSpec& spec)
{
    return {
        {"test", testWord(spec.test)},
        {"set", setLabel(spec.set)},
        {"sizeKb", spec.test == Test::Cpu ? json(nullptr) : json(spec.sizeKb)},
        {"copies", spec.copies},
    };
}

bool caseIdentityFromJson(const json& entry, CaseSpec& spec, std::string& error)
{
    if (!entry.is_object()) {
        error = "a case is not an object";
        return false;
    }
    const auto text = [&entry](const char* key) {
        const auto found = entry.find(key);
        return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    if (!testFromWord(text("test"), spec.test)) {
        error = "a case's \"test\" is not CPU, CACHE or RAM";
        return false;
    }
    if (!setFromWord(text("set"), spec.set)) {
        error = "a case's \"set\" is not SSE, SSE2 or 3DNow";
        return false;
    }
    const auto size = entry.find("sizeKb");
    if (spec.test == Test::Cpu) {
        spec.sizeKb = 0;
    } else if (size == entry.end() || !size->is_number_integer()) {
        error = "a case's \"sizeKb\" is not a whole number";
        return false;
    } else {
        spec.sizeKb = size->get<int>();
    }
    const auto copies = entry.find("copies");
    if (copies == entry.end()) {
        spec.copies = 1;
    } else if (!copies->is_number_integer()) {
        error = "a case's \"copies\" is not a whole number";
        return false;
    } else {
        spec.copies = copies->get<int>();
    }
    return true;
}

const char* const caseIdentityCsvColumns = "test,set,size_kb,copies";

std::string caseIdentityCsv(const CaseSpec& spec)
{
    return std::string(testWord(spec.test)) + "," + setLabel(spec.set) + ","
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
