// compare on two hand-made result files with known ratios.
#include "tool_run.h"

#include <gtest/gtest.h>

namespace {

// A result file of the documented shape, with the given cases.
std::string resultsFile(const std::string& cases)
{
    return R"({"format": "tarne_host results", "version": 1, "caches": [], "cases": [)" + cases + "]}";
}

std::string caseEntry(const std::string& test, const std::string& set, const std::string& sizeKb,
                      const std::string& median, bool failed = false)
{
    const std::string unit = test == "RAM" ? "MB/s" : "MFLOP/s";
    return R"({"test": ")" + test + R"(", "set": ")" + set + R"(", "sizeKb": )" + sizeKb + R"(, "unit": ")" + unit
           + R"(", "failed": )" + (failed ? "true" : "false") + R"(, "aggregate": {"count": 1, "median": )" + median
           + R"(, "min": )" + median + R"(, "max": )" + median + R"(}, "runs": []})";
}

// The table line of a case.
std::string rowOf(const std::string& table, const std::string& name)
{
    const std::string::size_type at = table.find("\n" + name + " ");
    if (at == std::string::npos) {
        return std::string();
    }
    return table.substr(at + 1, table.find('\n', at + 1) - at - 1);
}

class Compare : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(dir.file("old.json"), resultsFile(caseEntry("CPU", "SSE", "null", "1000") + ","
                                                    + caseEntry("RAM", "SSE", "4", "2000") + ","
                                                    + caseEntry("RAM", "SSE2", "1048576", "500")));
        writeFile(dir.file("new.json"), resultsFile(caseEntry("CPU", "SSE", "null", "900") + ","
                                                    + caseEntry("RAM", "SSE", "4", "2100") + ","
                                                    + caseEntry("CACHE", "SSE2", "64", "700")));
    }
    ScratchDir dir;
};

TEST_F(Compare, RatiosCasesInOneFileAndASlowdownBeyondTheThreshold)
{
    const ToolResult result = runTool({{"compare", "old.json", "new.json", "--threshold", "5"}}, dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_EQ(rowOf(result.out, "CPU SSE"), "CPU SSE           MFLOP/s        1000.0        900.0   0.900       -  -              too few runs  SLOWER");
    EXPECT_EQ(rowOf(result.out, "RAM SSE 4K"), "RAM SSE 4K        MB/s           2000.0       2100.0   1.050       -  -              too few runs");
    EXPECT_EQ(rowOf(result.out, "RAM SSE2 1G"), "RAM SSE2 1G       MB/s            500.0            -       -       -  -              -             only in old");
    EXPECT_EQ(rowOf(result.out, "CACHE SSE2 64K"), "CACHE SSE2 64K    MFLOP/s             -        700.0       -       -  -              -             only in new");
}

TEST_F(Compare, ASlowdownWithinTheThresholdExitsWithZero)
{
    const ToolResult result = runTool({{"compare", "old.json", "new.json", "--threshold", "10.5"}}, dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(rowOf(result.out, "CPU SSE"), "CPU SSE           MFLOP/s        1000.0        900.0   0.900       -  -              too few runs");
}

TEST_F(Compare, AFigureLostInTheNewFileCountsAsSlowdown)
{
    writeFile(dir.file("lost.json"), resultsFile(caseEntry("CPU", "SSE", "null", "null", true)));
    writeFile(dir.file("before.json"), resultsFile(caseEntry("CPU", "SSE", "null", "1000")));
    const ToolResult result = runTool({{"compare", "before.json", "lost.json", "--threshold", "50"}}, dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_EQ(rowOf(result.out, "CPU SSE"), "CPU SSE           MFLOP/s        1000.0            -       -       -  -              -             NO FIGURE in new");
}

TEST_F(Compare, UnreadableFilesExitWithTwo)
{
    writeFile(dir.file("not-json.json"), "{\"format\": ");
    writeFile(dir.file("other.json"), R"({"format": "tarne_host results", "version": 2, "caches": [], "cases": []})");
    writeFile(dir.file("wrong-type.json"), resultsFile(R"({"test": 7})"));
    for (const char* file : {"missing.json", "not-json.json", "other.json", "wrong-type.json"}) {
        const ToolResult result = runTool({{"compare", "old.json", file}}, dir);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 2) << file << ": " << result.out << result.err;
        EXPECT_NE(result.err.find("tarne_host: "), std::string::npos) << file << ": " << result.err;
    }
}

} // namespace
