#include "machine_facts.h"

#include <cmath>

namespace host_tool {

namespace {

using json = nlohmann::ordered_json;

struct FactPlace {
    const char* name;
    const char* pointer; // into the fingerprint
};

const FactPlace places[] = {
    {"processor", "/processor/name"},   {"os", "/os/name"},
    {"kernel", "/os/kernel"},           {"governor", "/power/governor"},
    {"boost", "/power/boost"},          {"hypervisor", "/hypervisor/vendor"},
    {"module", "/module/sha256"},
};

std::optional<std::string> fingerprintFact(const json& fingerprint, const char* pointerText)
{
    const json::json_pointer pointer(pointerText);
    if (!fingerprint.is_object() || !fingerprint.contains(pointer)) {
        return std::nullopt;
    }
    const json& value = fingerprint.at(pointer);
    if (value.is_null()) {
        return std::nullopt;
    }
    return value.is_string() ? value.get<std::string>() : value.dump();
}

} // namespace

std::optional<std::string> machineFact(const ResultsFile& file, const std::string& name)
{
    if (name == "pinning") {
        return file.pinnedCore >= 0 ? "core " + std::to_string(file.pinnedCore) : std::string("none");
    }
    if (name == "memory") {
        // In whole GiB: the kernel's own share moves the total by megabytes
        // from one boot or kernel to the next on the same machine.
        const json::json_pointer pointer("/memory/totalKb");
        if (!file.fingerprint.is_object() || !file.fingerprint.contains(pointer)
            || !file.fingerprint.at(pointer).is_number()) {
            return std::nullopt;
        }
        return std::to_string(std::llround(file.fingerprint.at(pointer).get<double>() / (1024.0 * 1024.0))) + " GiB";
    }
    for (const FactPlace& place : places) {
        if (name == place.name) {
            return fingerprintFact(file.fingerprint, place.pointer);
        }
    }
    return std::nullopt;
}

std::vector<FactDifference> differingFacts(const ResultsFile& older, const ResultsFile& newer,
                                           const std::vector<std::string>& names)
{
    std::vector<FactDifference> differences;
    for (const std::string& name : names) {
        FactDifference difference{name, machineFact(older, name), machineFact(newer, name)};
        if (difference.older != difference.newer) {
            differences.push_back(difference);
        }
    }
    return differences;
}

} // namespace host_tool
