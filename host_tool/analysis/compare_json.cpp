#include "host_tool/analysis/compare_json.h"

#include "host_tool/export/case_identity.h"
#include "host_tool/export/json_or_null.h"

using json = nlohmann::ordered_json;

namespace host_tool {

namespace {

json testJson(const std::optional<RankTest>& test)
{
    if (!test) {
        return {{"method", nullptr}, {"u", nullptr}, {"pValue", nullptr}};
    }
    return {{"method", test->method == RankMethod::Exact ? "exact" : "normal"},
            {"u", test->u},
            {"pValue", test->pValue}};
}

json caseComparisonJson(const CaseComparison& compared)
{
    const CaseSpec& spec = compared.spec;
    json entry = caseIdentityJson(spec);
    entry.update(json{
        {"unit", unitName(spec.test)},
        {"inOld", compared.inOld},
        {"inNew", compared.inNew},
        {"oldMedian", orNull(compared.oldMedian)},
        {"newMedian", orNull(compared.newMedian)},
        {"ratio", orNull(compared.ratio)},
        {"oldRuns", compared.oldRuns},
        {"newRuns", compared.newRuns},
    });
    entry.update(testJson(compared.test));
    entry.update(json{
        {"ratioLow", orNull(compared.ratioLow)},
        {"ratioHigh", orNull(compared.ratioHigh)},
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
                        {"old", orNull(difference.older)},
                        {"new", orNull(difference.newer)}});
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
