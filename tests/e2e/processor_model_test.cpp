// i386 build only: the module on processor models this machine lacks, run
// through the user-mode emulator with an explicit model.
#include "module_run.h"

#include <gtest/gtest.h>

using module_host::ReportCheck;
using module_host::TestFamily;

namespace {

std::vector<std::string> emulatedAs(const char* model)
{
    return {TARNE_QEMU_I386, "-cpu", model};
}

struct ModelCase {
    const char* name;
    const char* model;
    std::string line;
    bool runs;         // false: refused, exit 0 and no file
    TestFamily family; // when it runs
    const char* label; // when it runs
};

class OnProcessorModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(OnProcessorModel, RunsOrRefuses)
{
    const ModelCase& run = GetParam();
    ScratchDir dir;
    const RunEnd end = runModule(run.line, dir, emulatedAs(run.model));
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.exitCode, 0);
    if (!run.runs) {
        EXPECT_EQ(dir.entries(), std::vector<std::string>());
        return;
    }
    const ReportCheck check = module_host::readAndCheckReport(dir.file("R.TXT"), run.family);
    ASSERT_TRUE(check.ok) << check.error;
    expectHeaderOfThisBuild(check.report);
    EXPECT_EQ(check.report.modeLabel, run.label);
    EXPECT_TRUE(check.report.valuesOf("ERR").empty());
    EXPECT_TRUE(check.report.hasFinalLine());
}

ModelCase refused(const char* name, const char* model, const std::string& words)
{
    return ModelCase{name, model, marker + " " + words + " T 1 F R.TXT", false, TestFamily::CpuOrCache, ""};
}

ModelCase runs(const char* name, const char* model, const std::string& words, TestFamily family, const char* label)
{
    return ModelCase{name, model, marker + " " + words + " T 1 F R.TXT", true, family, label};
}

// pentium2: none of SSE, SSE2, 3DNow!. pentium3: SSE only. athlon: all three;
// athlon,-sse,-sse2: 3DNow! only.
INSTANTIATE_TEST_SUITE_P(ProcessorModels, OnProcessorModel,
    ::testing::Values(
        refused("Pentium2Sse", "pentium2", "CPU SSE"),
        refused("Pentium2NoSetWord", "pentium2", "CPU"),
        refused("Pentium23dnow", "pentium2", "RAM 3DNOW K 64"),
        refused("Pentium3Sse2", "pentium3", "CPU SSE2"),
        refused("Pentium33dnow", "pentium3", "CACHE 3DNOW K 4"),
        runs("Pentium3Sse", "pentium3", "CPU SSE", TestFamily::CpuOrCache, "SSE"),
        refused("AthlonWithoutSseNoSetWord", "athlon,-sse,-sse2", "CPU"),
        refused("AthlonWithoutSseSse", "athlon,-sse,-sse2", "CPU SSE"),
        runs("AthlonWithoutSse3dnow", "athlon,-sse,-sse2", "CPU 3DNOW", TestFamily::CpuOrCache, "3DNow"),
        runs("AthlonCpu3dnow", "athlon", "CPU 3DNOW", TestFamily::CpuOrCache, "3DNow"),
        runs("AthlonCache3dnowK4", "athlon", "CACHE 3DNOW K 4", TestFamily::CpuOrCache, "3DNow"),
        runs("AthlonRam3dnowK64", "athlon", "RAM 3DNOW K 64", TestFamily::Ram, "3DNow")),
    [](const ::testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

} // namespace
