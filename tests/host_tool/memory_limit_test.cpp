// tarne_host started in a job object with memory limits (Windows): a RAM
// case whose buffer does not fit below the lower of the limits is skipped and
// named, as under a control group's memory.max on Linux. Wine 8.0 accepts a
// job's limits but reads every one back as none, for the job's creator as
// for the process in it (NtQueryInformationJobObject is a semi-stub there):
// memory_job says so, and there tarne_host must see no limit and run both
// cases.
#include "tool_process.h"
#include "tool_run.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

std::string memoryJobPath()
{
    const std::string tool = toolPath();
    return tool.substr(0, tool.find_last_of("/\\") + 1) + "memory_job.exe";
}

// As runTool, with tarne_host started by memory_job in a job of these limits.
ToolResult runToolInJob(const ToolLaunch& launch, const std::string& processMb, const std::string& jobMb,
                        const ScratchDir& dir)
{
    ToolResult result;
    module_host::ChildLaunch start = toolLaunch(launch, dir, dir.file("tool-stdout.txt"), dir.file("tool-stderr.txt"));
    start.arguments.insert(start.arguments.begin(), {processMb, jobMb, start.program});
    start.program = memoryJobPath();
    module_host::ChildProcess process;
    std::string error;
    if (!process.start(start, error)) {
        result.err = "cannot start memory_job: " + error;
        return result;
    }
    result.ended = process.wait(toolTimeoutSeconds, result.exitCode);
    result.out = readFile(dir.file("tool-stdout.txt"));
    result.err = readFile(dir.file("tool-stderr.txt"));
    return result;
}

} // namespace

TEST(MemoryLimit, ARamCaseBeyondTheJobsLowerLimitIsSkipped)
{
    ScratchDir dir;
    // 256 MB a process, 64 MB the job: the job's binds. A RAM case needs its
    // buffer and 16 MB; 80 MB for 64M is above 90 % of 64 MB, 16 MB for 4K is not.
    const ToolResult result = runToolInJob({{"run", "--tests", "ram", "--sets", "sse2", "--sizes", "4K,64M", "-T",
                                             "1", "-r", "1", "--json", "r.json"}},
                                           "256", "64", dir);
    ASSERT_TRUE(result.ended) << result.err;
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    const bool kept = result.err.find("memory_job: limits kept") != std::string::npos;
    ASSERT_TRUE(kept || result.err.find("memory_job: limits not kept") != std::string::npos) << result.err;
    const json document = readJson(dir.file("r.json"));
    ASSERT_TRUE(document.is_object()) << readFile(dir.file("r.json"));
    std::vector<int> ranKb;
    for (const json& entry : document["cases"]) {
        ranKb.push_back(entry["sizeKb"].get<int>());
    }
    if (!kept) {
        EXPECT_EQ(result.err.find(" skipped: "), std::string::npos) << result.err;
        EXPECT_EQ(ranKb, (std::vector<int>{4, 65536}));
        EXPECT_EQ(document["skipped"], json::array());
        return;
    }
    EXPECT_NE(result.err.find("tarne_host: RAM SSE2 64M skipped: its copies need 80 MB of memory, 64 MB are available"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ranKb, (std::vector<int>{4}));
    ASSERT_EQ(document["skipped"].size(), 1u) << document["skipped"].dump();
    EXPECT_EQ(document["skipped"][0]["sizeKb"], 65536);
    EXPECT_EQ(document["skipped"][0]["neededKb"], 81920);
    EXPECT_EQ(document["skipped"][0]["availableKb"], 65536);
}
