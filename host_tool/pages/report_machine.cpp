#include "host_tool/pages/report_machine.h"

#include "host_tool/base/number_format.h"
#include "host_tool/pages/html_text.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace host_tool {

namespace {

using Fact = std::pair<std::string, std::optional<std::string>>;

std::optional<std::string> text(const std::optional<std::string>& value)
{
    return value;
}

std::optional<std::string> count(const std::optional<int>& value)
{
    return value ? std::optional<std::string>(std::to_string(*value)) : std::nullopt;
}

std::optional<std::string> onOrOff(const std::optional<bool>& value)
{
    return value ? std::optional<std::string>(*value ? "on" : "off") : std::nullopt;
}

// Kilobytes as the file gives them, with GiB beside them for a reader.
std::optional<std::string> kilobytes(const std::optional<long long>& value)
{
    if (!value) {
        return std::nullopt;
    }
    return std::to_string(*value) + " KB (" + fixed(static_cast<double>(*value) / (1024.0 * 1024.0), 1) + " GiB)";
}

std::optional<std::string> megahertz(const std::optional<double>& value)
{
    return value ? std::optional<std::string>(exactNumber(*value) + " MHz") : std::nullopt;
}

std::optional<std::string> load(const std::optional<LoadAverage>& value)
{
    if (!value) {
        return std::nullopt;
    }
    return exactNumber(value->oneMinute) + ", " + exactNumber(value->fiveMinutes) + ", "
           + exactNumber(value->fifteenMinutes) + " (1, 5, 15 minutes)";
}

std::vector<Fact> facts(const ResultsFile& file)
{
    std::vector<Fact> list;
    std::string caches;
    for (const CacheLevel& cache : file.caches) {
        caches += (caches.empty() ? "" : ", ") + ("L" + std::to_string(cache.level) + " " + cache.type + " "
                                                  + std::to_string(cache.kb) + " KB");
    }
    list.push_back({"caches", caches.empty() ? std::nullopt : std::optional<std::string>(caches)});
    list.push_back({"pinned to", file.pinnedCore >= 0 ? "core " + std::to_string(file.pinnedCore) : "no core"});
    list.push_back({"tarne_host", file.build.empty() ? std::nullopt : std::optional<std::string>(file.build)});
    if (!file.fingerprint) {
        return list;
    }
    const Fingerprint& f = *file.fingerprint;
    std::optional<std::string> signature;
    if (f.signature) {
        char raw[16];
        std::snprintf(raw, sizeof raw, "0x%08X", f.signature->raw);
        signature = "family " + std::to_string(f.signature->family) + ", model " + std::to_string(f.signature->model)
                    + ", stepping " + std::to_string(f.signature->stepping) + " (" + raw + ")";
    }
    std::optional<std::string> hypervisor = onOrOff(f.hypervisor);
    if (hypervisor && f.hypervisorVendor) {
        *hypervisor += " (" + *f.hypervisorVendor + ")";
    }
    // A steal time the system does not count says why, rather than 0.
    std::optional<std::string> steal = f.stealAbsent;
    if (f.stealPercent) {
        char percent[32];
        std::snprintf(percent, sizeof percent, "%.2f %%", *f.stealPercent);
        steal = percent;
    }
    const std::vector<Fact> more = {
        {"processor", text(f.processorName)},
        {"vendor", text(f.vendor)},
        {"signature", signature},
        {"microcode", text(f.microcode)},
        {"logical cores", count(f.logicalCores)},
        {"physical cores", count(f.physicalCores)},
        {"SMT", onOrOff(f.smt)},
        {"packages", count(f.packages)},
        {"NUMA nodes", count(f.numaNodes)},
        {"caches read from", text(f.cacheSource)},
        {"memory", kilobytes(f.memoryTotalKb)},
        {"memory available", kilobytes(f.memoryAvailableKb)},
        {"swap", kilobytes(f.swapTotalKb)},
        {"swap free", kilobytes(f.swapFreeKb)},
        {"OS", text(f.osName)},
        {"system", text(f.system)},
        {"kernel", text(f.kernel)},
        {"hypervisor", hypervisor},
        {"steal time during the sweep", steal},
        {"governor", text(f.governor)},
        {"boost", onOrOff(f.boost)},
        {"clock now", megahertz(f.currentMhz)},
        {"nominal clock", megahertz(f.nominalMhz)},
        {"power scheme", text(f.powerScheme)},
        {"transparent huge pages", text(f.transparentHugePages)},
        {"load at start", load(f.loadAtStart)},
        {"load at end", load(f.loadAtEnd)},
        {"module", text(f.modulePath)},
        {"module SHA-256", text(f.moduleSha256)},
    };
    list.insert(list.begin(), more.begin(), more.end());
    return list;
}

} // namespace

std::string fileLineHtml(const ResultsFile& file)
{
    std::string line = "host <b>" + htmlEscaped(file.host.empty() ? "not named" : file.host) + "</b>";
    if (!file.date.empty()) {
        line += ", started " + htmlEscaped(file.date);
    }
    if (!file.build.empty()) {
        line += ", tarne_host " + htmlEscaped(file.build);
    }
    line += ", file <code>" + htmlEscaped(file.path) + "</code>";
    if (file.interrupted) {
        line += ", <span class=\"low\">the sweep was stopped before its end</span>";
    }
    return line;
}

std::string commandLineHtml(const ResultsFile& file)
{
    return file.commandLine.empty() ? "" : "command: <code>" + htmlEscaped(file.commandLine) + "</code>";
}

std::string fingerprintHtml(const ResultsFile& file)
{
    std::string html;
    if (!file.fingerprint) {
        html += "<p>This file was written before result files held a fingerprint.</p>\n";
    }
    html += "<table class=\"facts\">\n";
    for (const Fact& fact : facts(file)) {
        html += "<tr><th>" + htmlEscaped(fact.first) + "</th><td>"
                + (fact.second ? htmlEscaped(*fact.second) : "<i>not recorded</i>") + "</td></tr>\n";
    }
    return html + "</table>\n";
}

std::string warningsHtml(const ResultsFile& file)
{
    if (file.warnings.empty()) {
        return "<p class=\"ok-note\">No noise warning: the sweep saw nothing that makes its figures unreliable.</p>\n";
    }
    std::string html = "<ul class=\"warnings\">\n";
    for (const NoiseWarning& warning : file.warnings) {
        html += "<li><b>" + htmlEscaped(warning.condition) + "</b> " + htmlEscaped(warning.detail) + "</li>\n";
    }
    return html + "</ul>\n";
}

std::string warningsSummaryHtml(const ResultsFile& file)
{
    if (file.warnings.empty()) {
        return "no noise warning";
    }
    std::vector<std::pair<std::string, int>> conditions;
    for (const NoiseWarning& warning : file.warnings) {
        auto known = std::find_if(conditions.begin(), conditions.end(),
                                  [&](const auto& seen) { return seen.first == warning.condition; });
        if (known == conditions.end()) {
            conditions.push_back({warning.condition, 1});
        } else {
            ++known->second;
        }
    }
    std::string html = "<b class=\"low\">" + std::to_string(file.warnings.size()) + "</b> noise warnings:";
    for (size_t i = 0; i < conditions.size(); ++i) {
        html += (i == 0 ? " " : ", ") + htmlEscaped(conditions[i].first)
                + (conditions[i].second > 1 ? " x" + std::to_string(conditions[i].second) : "");
    }
    return html;
}

} // namespace host_tool
