// A buffer the system will not give: under an address-space limit of 256 MB
// a 1 GB run writes only the module's MEM ERR=1 and exits with 1. POSIX
// builds without a sanitizer only: the limit goes through prlimit, and a
// sanitizer's shadow memory cannot live under it.
#include "latency_run.h"
#include "../e2e/module_run.h"

#include <gtest/gtest.h>

namespace {

TEST(LatencyMemory, ABufferRefusedByTheSystemWritesMemErr)
{
    ScratchDir dir;
    module_host::ChildProcess process;
    module_host::ChildLaunch launch;
    launch.program = latencyProgram();
    launch.arguments = wordsOf(marker + " K 1048576 T 1 F R.TXT");
    launch.workingDirectory = dir.path();
    launch.emulator = {"prlimit", "--as=268435456"};
    std::string error;
    ASSERT_TRUE(process.start(launch, error)) << error;
    int exitCode = 0;
    ASSERT_TRUE(process.wait(moduleTimeoutSeconds, exitCode));
    EXPECT_EQ(exitCode, 1);
    LatencyReport report;
    ASSERT_TRUE(readLatencyReport(dir.file("R.TXT"), report));
    EXPECT_TRUE(report.memoryFailure);
}

} // namespace
