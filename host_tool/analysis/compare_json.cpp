#include "host_tool/analysis/compare_json.h"

#include "host_tool/export/case_identity.h"

using json = nlohmann::ordered_json;

namespace host_tool {

namespace {

json numberIf(bool present, double value)
{
    return present ? json(value) : json(nullptr);
}

json caseComparisonJson(const CaseComparison& compared)
{
    const CaseSpec& spec = compared.spec;
    const bool interval = compared.logInterval.present;
    json entry = caseIdentityJson(spec);
    entry.update(json{
        {"unit", unitName(spec.test)},
        {"inOld", compared.inOld},
        {"inNew", compared.inNew},
        {"oldMedian", numberIf(compared.hasOldMedian, compared.oldMedian)},
        {"newMedian", numberIf(compared.hasNewMedian, compared.newMedian)},
        {"ratio", numberIf(compared.hasRatio, compared.ratio)},
        {"oldRuns", compared.oldRuns},
        {"newRuns", compared.newRuns},
        {"method", compared.tested ? json(compared.test.method == RankMethod::Exact ? "exact" : "normal")
                                   : json(nullptr)},
        {"u", numberIf(compared.tested, compared.test.u)},
        {"pValue", numberIf(compared.tested, compared.test.pValue)},
        {"ratioLow", numberIf(interval, compared.ratioLow)},
        {"ratioHigh", numberIf(interval, compared.ratioHigh)},
        {"verdict", compared.verdict == Verdict::None ? json(nullptr) : json(verdictName(compared.verdict))},
        {"slowdown", compared.slowdown},
        {"note", compared.note},
    });
    return entry;
}

} // namespace

json differencesJson(const std::vector<FactDifference>& differences)
{
    json list = json::array();
    for (const FactDifference& difference : differences) {
        list.push_back({{"fact", difference.name},
                        {"old", difference.older ? json(*difference.older) : json(nullptr)},
                        {"new", difference.newer ? json(*difference.newer) : json(nullptr)}});
    }
    return list;
}

json comparisonToJson(const Comparison& comparison)
{
    json cases = json::array();
    for (const CaseComparison& compared : comparison.cases) {
        cases.push_back(caseComparisonJson(compared));
    }
    return {
        {"format", comparisonFormat},
        {"version", comparisonVersion},
        {"old", comparison.oldPath},
        {"new", comparison.newPath},
        {"thresholdPercent", comparison.thresholdPercent},
        {"alpha", comparison.alpha},
        {"confidence", 1.0 - comparison.alpha},
        {"slowdown", comparison.slowdown},
        {"differences", differencesJson(comparison.differences)},
        {"cases", cases},
    };
}

} // namespace host_tool
