// compare's decision: per case the ratio of the medians new/old, and whether
// a case got slower than the threshold allows or lost its figure (exit 1).
#include "host_tool/compare.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using host_tool::CaseSpec;
using host_tool::InstructionSet;

const CaseSpec cpuSse{host_tool::Test::Cpu, InstructionSet::Sse, 0};
const CaseSpec ramSse4K{host_tool::Test::Ram, InstructionSet::Sse, 4};

host_tool::ResultsFile fileWith(const CaseSpec& spec, std::optional<double> median, const char* path)
{
    host_tool::ResultsFile file;
    file.path = path;
    host_tool::CaseSummary summary;
    summary.spec = spec;
    summary.hasMedian = median.has_value();
    summary.median = median.value_or(0);
    summary.min = summary.median;
    summary.max = summary.median;
    file.cases.push_back(summary);
    return file;
}

// The table line of a case.
std::string rowOf(const std::string& table, const std::string& name)
{
    const std::string::size_type at = table.find("\n" + name + " ");
    return at == std::string::npos ? std::string() : table.substr(at + 1, table.find('\n', at + 1) - at - 1);
}

struct Compared {
    const char* name;
    std::optional<double> oldMedian; // none: no figure
    std::optional<double> newMedian;
    double thresholdPercent;
    bool slowdown; // exit code 1
    const char* row;
};

TEST(Compare, RatiosAgainstTheThreshold)
{
    const Compared cases[] = {
        {"faster", 1000, 1100, 5, false, "CPU SSE           MFLOP/s        1000.0       1100.0   1.100  "},
        {"equal", 1000, 1000, 5, false, "CPU SSE           MFLOP/s        1000.0       1000.0   1.000  "},
        {"slower within the threshold", 1000, 951, 5, false,
         "CPU SSE           MFLOP/s        1000.0        951.0   0.951  "},
        {"slower beyond it", 1000, 949, 5, true, "CPU SSE           MFLOP/s        1000.0        949.0   0.949  SLOWER"},
        {"exactly at the threshold", 1000, 500, 50, false,
         "CPU SSE           MFLOP/s        1000.0        500.0   0.500  "},
        {"just beyond it", 1000, 499.9, 50, true, "CPU SSE           MFLOP/s        1000.0        499.9   0.500  SLOWER"},
        {"threshold 0: any slowdown", 1000, 999.9, 0, true,
         "CPU SSE           MFLOP/s        1000.0        999.9   1.000  SLOWER"},
        {"a figure lost", 1000, std::nullopt, 50, true,
         "CPU SSE           MFLOP/s        1000.0            -       -  NO FIGURE in new"},
        {"no old figure", std::nullopt, 900, 5, false,
         "CPU SSE           MFLOP/s             -        900.0       -  no old figure"},
        {"no figure in either", std::nullopt, std::nullopt, 5, false,
         "CPU SSE           MFLOP/s             -            -       -  no old figure"},
    };
    for (const Compared& c : cases) {
        SCOPED_TRACE(c.name);
        const host_tool::Comparison comparison = host_tool::compareResults(
            fileWith(cpuSse, c.oldMedian, "old.json"), fileWith(cpuSse, c.newMedian, "new.json"), c.thresholdPercent);
        EXPECT_EQ(comparison.slowdown, c.slowdown);
        EXPECT_EQ(rowOf(comparison.table, "CPU SSE"), c.row) << comparison.table;
    }
}

TEST(Compare, CasesInOneFileAreShownAndDoNotFail)
{
    const host_tool::Comparison comparison = host_tool::compareResults(
        fileWith(cpuSse, 1000, "old.json"), fileWith(ramSse4K, 2000, "new.json"), 5);
    EXPECT_FALSE(comparison.slowdown);
    EXPECT_EQ(comparison.table.substr(0, comparison.table.find("\n\n")),
              "old: old.json\nnew: new.json\nratio: new median / old median; below 0.950 counts as a slowdown");
    EXPECT_EQ(rowOf(comparison.table, "CPU SSE"),
              "CPU SSE           MFLOP/s        1000.0            -       -  only in old");
    EXPECT_EQ(rowOf(comparison.table, "RAM SSE 4K"),
              "RAM SSE 4K        MB/s                -       2000.0       -  only in new");
}

} // namespace
