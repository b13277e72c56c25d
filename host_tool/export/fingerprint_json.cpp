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
    json fingerprint = {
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
    // Known at the sweep's end only: absent from the file kept on the way.
    if (f.stealPercent || f.stealAbsent) {
        fingerprint["steal"] = {{"percent", orNull(f.stealPercent)}, {"absent", orNull(f.stealAbsent)}};
    }
    return fingerprint;
}


CacheLevel cacheLevelFromJson(const JsonField& entry)
{
    return {static_cast<int>(entry.field("level").whole(0, 16)), entry.field("type").text(),
            entry.field("kb").whole(0, 1LL << 40)};
}

Fingerprint fingerprintFromJson(const JsonField& object)
{
    // Each part and fact may be missing or null: the record leaves it empty.
    const auto part = [&object](const char* key) { return object.field(key, Presence::optional); };
    const auto text = [](const std::optional<JsonField>& from, const char* key) {
        return from ? from->text(key, Presence::optional) : std::nullopt;
    };
    const auto whole = [](const std::optional<JsonField>& from, const char* key, long long highest) {
        return from ? from->whole(key, 0, highest, Presence::optional) : std::nullopt;
    };
    const auto count = [&whole](const std::optional<JsonField>& from, const char* key) -> std::optional<int> {
        const std::optional<long long> value = whole(from, key, 1 << 30);
        return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
    };
    const auto kilobytes = [&whole](const std::optional<JsonField>& from, const char* key) {
        return whole(from, key, 1LL << 50);
    };
    const auto megahertz = [](const std::optional<JsonField>& from, const char* key) {
        return from ? from->number(key, 0, 1e6, Presence::optional) : std::nullopt;
    };
    const auto flag = [](const std::optional<JsonField>& from, const char* key) {
        return from ? from->flag(key, Presence::optional) : std::nullopt;
    };
    const auto onOffFlag = [&text](const std::optional<JsonField>& from, const char* key) -> std::optional<bool> {
        const std::optional<std::string> value = text(from, key);
        if (value && *value != "on" && *value != "off") {
            from->field(key).fail("not \"on\" or \"off\"");
        }
        return value ? std::optional<bool>(*value == "on") : std::nullopt;
    };
    const auto load = [](const std::optional<JsonField>& from, const char* key) -> std::optional<LoadAverage> {
        const std::optional<JsonField> value = from ? from->field(key, Presence::optional) : std::nullopt;
        if (!value) {
            return std::nullopt;
        }
        const std::vector<JsonField> figures = value->elements(3);
        if (figures.size() != 3) {
            value->fail("not three figures");
        }
        return LoadAverage{figures[0].number(0, 1e6), figures[1].number(0, 1e6), figures[2].number(0, 1e6)};
    };

    Fingerprint f;
    const std::optional<JsonField> processor = part("processor");
    f.processorName = text(processor, "name");
    f.vendor = text(processor, "vendor");
    if (const std::optional<JsonField> signature = processor ? processor->field("signature", Presence::optional)
                                                             : std::nullopt) {
        const JsonField raw = signature->field("raw");
        const std::string digits = raw.text();
        if (digits.size() != 8 || digits.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
            raw.fail("not 8 hexadecimal digits");
        }
        const auto number = [&signature](const char* key) {
            return static_cast<int>(signature->field(key).whole(0, 1 << 30));
        };
        f.signature = CpuSignature{static_cast<uint32_t>(std::stoul(digits, nullptr, 16)), number("family"),
                                   number("model"), number("stepping")};
    }
    f.microcode = text(processor, "microcode");
    const std::optional<JsonField> cores = part("cores");
    f.logicalCores = count(cores, "logical");
    f.physicalCores = count(cores, "physical");
    f.smt = onOffFlag(cores, "smt");
    f.packages = count(cores, "packages");
    f.numaNodes = count(cores, "numaNodes");
    const std::optional<JsonField> caches = part("caches");
    f.cacheSource = text(caches, "source");
    if (const std::optional<JsonField> levels = caches ? caches->field("levels", Presence::optional) : std::nullopt) {
        for (const JsonField& level : levels->elements(64)) {
            f.caches.push_back(cacheLevelFromJson(level));
        }
    }
    const std::optional<JsonField> memory = part("memory");
    f.memoryTotalKb = kilobytes(memory, "totalKb");
    f.memoryAvailableKb = kilobytes(memory, "availableKb");
    f.swapTotalKb = kilobytes(memory, "swapTotalKb");
    f.swapFreeKb = kilobytes(memory, "swapFreeKb");
    const std::optional<JsonField> os = part("os");
    f.osName = text(os, "name");
    f.system = text(os, "system");
    f.kernel = text(os, "kernel");
    const std::optional<JsonField> hypervisor = part("hypervisor");
    f.hypervisor = flag(hypervisor, "present");
    f.hypervisorVendor = text(hypervisor, "vendor");
    const std::optional<JsonField> steal = part("steal");
    f.stealPercent = steal ? steal->number("percent", 0, 100, Presence::optional) : std::nullopt;
    f.stealAbsent = text(steal, "absent");
    const std::optional<JsonField> power = part("power");
    f.governor = text(power, "governor");
    f.boost = onOffFlag(power, "boost");
    f.currentMhz = megahertz(power, "currentMhz");
    f.nominalMhz = megahertz(power, "nominalMhz");
    f.powerScheme = text(power, "scheme");
    f.transparentHugePages = object.text("transparentHugePages", Presence::optional);
    const std::optional<JsonField> loadAverage = part("loadAverage");
    f.loadAtStart = load(loadAverage, "start");
    f.loadAtEnd = load(loadAverage, "end");
    const std::optional<JsonField> module = part("module");
    f.modulePath = text(module, "path");
    f.moduleSha256 = text(module, "sha256");
    return f;
}

} // namespace host_tool
