#include "host_tool/export/fingerprint_json.h"

#include "host_tool/export/json_or_null.h"

#include <cstdio>
#include <string>

using json = nlohmann::ordered_json;

namespace host_tool {

namespace {

json onOff(const std::optional<bool>& value)
{
    return value ? json(*value ? "on" : "off") : json(nullptr);
}

json loadJson(const std::optional<LoadAverage>& load)
{
    if (!load) {
        return nullptr;
    }
    return json::array({load->oneMinute, load->fiveMinutes, load->fifteenMinutes});
}

std::string hex8(uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

} // namespace

json fingerprintJson(const Fingerprint& f)
{
    json caches = json::array();
    for (const CacheLevel& cache : f.caches) {
        caches.push_back({{"level", cache.level}, {"type", cache.type}, {"kb", cache.kb}});
    }
    json signature = nullptr;
    if (f.signature) {
        signature = {{"family", f.signature->family},
                     {"model", f.signature->model},
                     {"stepping", f.signature->stepping},
                     {"raw", hex8(f.signature->raw)}};
    }
    return {
        {"processor", {{"name", orNull(f.processorName)},
                       {"vendor", orNull(f.vendor)},
                       {"signature", signature},
                       {"microcode", orNull(f.microcode)}}},
        {"cores", {{"logical", orNull(f.logicalCores)},
                   {"physical", orNull(f.physicalCores)},
                   {"smt", onOff(f.smt)},
                   {"packages", orNull(f.packages)},
                   {"numaNodes", orNull(f.numaNodes)}}},
        {"caches", {{"source", orNull(f.cacheSource)}, {"levels", caches}}},
        {"memory", {{"totalKb", orNull(f.memoryTotalKb)},
                    {"availableKb", orNull(f.memoryAvailableKb)},
                    {"swapTotalKb", orNull(f.swapTotalKb)},
                    {"swapFreeKb", orNull(f.swapFreeKb)}}},
        {"os", {{"name", orNull(f.osName)}, {"system", orNull(f.system)}, {"kernel", orNull(f.kernel)}}},
        {"hypervisor", {{"present", orNull(f.hypervisor)}, {"vendor", orNull(f.hypervisorVendor)}}},
        {"power", {{"governor", orNull(f.governor)},
                   {"boost", onOff(f.boost)},
                   {"currentMhz", orNull(f.currentMhz)},
                   {"nominalMhz", orNull(f.nominalMhz)},
                   {"scheme", orNull(f.powerScheme)}}},
        {"transparentHugePages", orNull(f.transparentHugePages)},
        {"loadAverage", {{"start", loadJson(f.loadAtStart)}, {"end", loadJson(f.loadAtEnd)}}},
        {"module", {{"path", orNull(f.modulePath)}, {"sha256", orNull(f.moduleSha256)}}},
    };
}


Fingerprint fingerprintFromJson(const json& object)
{
    const auto at = [&object](const char* pointer) -> const json* {
        const json::json_pointer place(pointer);
        return object.is_object() && object.contains(place) ? &object.at(place) : nullptr;
    };
    const auto text = [&at](const char* pointer) -> std::optional<std::string> {
        const json* value = at(pointer);
        return value && value->is_string() ? std::optional<std::string>(value->get<std::string>()) : std::nullopt;
    };
    const auto whole = [&at](const char* pointer) -> std::optional<long long> {
        const json* value = at(pointer);
        return value && value->is_number_integer() ? std::optional<long long>(value->get<long long>()) : std::nullopt;
    };
    const auto count = [&whole](const char* pointer) -> std::optional<int> {
        const std::optional<long long> value = whole(pointer);
        return value && *value >= 0 && *value <= 1 << 30 ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
    };
    const auto decimal = [&at](const char* pointer) -> std::optional<double> {
        const json* value = at(pointer);
        return value && value->is_number() ? std::optional<double>(value->get<double>()) : std::nullopt;
    };
    const auto flag = [&at](const char* pointer) -> std::optional<bool> {
        const json* value = at(pointer);
        return value && value->is_boolean() ? std::optional<bool>(value->get<bool>()) : std::nullopt;
    };
    const auto onOffFlag = [&text](const char* pointer) -> std::optional<bool> {
        const std::optional<std::string> value = text(pointer);
        if (value == "on" || value == "off") {
            return *value == "on";
        }
        return std::nullopt;
    };
    const auto load = [&at](const char* pointer) -> std::optional<LoadAverage> {
        const json* value = at(pointer);
        if (!value || !value->is_array() || value->size() != 3) {
            return std::nullopt;
        }
        for (const json& figure : *value) {
            if (!figure.is_number()) {
                return std::nullopt;
            }
        }
        return LoadAverage{(*value)[0].get<double>(), (*value)[1].get<double>(), (*value)[2].get<double>()};
    };

    Fingerprint f;
    f.processorName = text("/processor/name");
    f.vendor = text("/processor/vendor");
    if (const json* signature = at("/processor/signature"); signature && signature->is_object()) {
        const std::optional<int> family = count("/processor/signature/family");
        const std::optional<int> model = count("/processor/signature/model");
        const std::optional<int> stepping = count("/processor/signature/stepping");
        const std::optional<std::string> raw = text("/processor/signature/raw");
        if (family && model && stepping && raw && raw->size() == 8
            && raw->find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos) {
            f.signature = CpuSignature{static_cast<uint32_t>(std::stoul(*raw, nullptr, 16)), *family, *model, *stepping};
        }
    }
    f.microcode = text("/processor/microcode");
    f.logicalCores = count("/cores/logical");
    f.physicalCores = count("/cores/physical");
    f.smt = onOffFlag("/cores/smt");
    f.packages = count("/cores/packages");
    f.numaNodes = count("/cores/numaNodes");
    f.cacheSource = text("/caches/source");
    if (const json* levels = at("/caches/levels"); levels && levels->is_array()) {
        for (const json& level : *levels) {
            if (level.is_object() && level.value("level", json()).is_number_integer()
                && level.value("type", json()).is_string() && level.value("kb", json()).is_number_integer()) {
                f.caches.push_back({level.at("level").get<int>(), level.at("type").get<std::string>(),
                                    level.at("kb").get<long long>()});
            }
        }
    }
    f.memoryTotalKb = whole("/memory/totalKb");
    f.memoryAvailableKb = whole("/memory/availableKb");
    f.swapTotalKb = whole("/memory/swapTotalKb");
    f.swapFreeKb = whole("/memory/swapFreeKb");
    f.osName = text("/os/name");
    f.system = text("/os/system");
    f.kernel = text("/os/kernel");
    f.hypervisor = flag("/hypervisor/present");
    f.hypervisorVendor = text("/hypervisor/vendor");
    f.governor = text("/power/governor");
    f.boost = onOffFlag("/power/boost");
    f.currentMhz = decimal("/power/currentMhz");
    f.nominalMhz = decimal("/power/nominalMhz");
    f.powerScheme = text("/power/scheme");
    f.transparentHugePages = text("/transparentHugePages");
    f.loadAtStart = load("/loadAverage/start");
    f.loadAtEnd = load("/loadAverage/end");
    f.modulePath = text("/module/path");
    f.moduleSha256 = text("/module/sha256");
    return f;
}

} // namespace host_tool
