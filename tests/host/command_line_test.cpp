// The child's command line, built in one place, and the launches a start
// refuses before any child exists: no process is started here.
#include "host/child_process.h"

#include <gtest/gtest.h>

#include <utility>

#ifndef _WIN32
#include <sched.h>
#endif

namespace {

using module_host::ChildLaunch;
using module_host::ChildProcess;

struct CommandLineCase {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    std::string expected;
};

#ifdef _WIN32
// The quoted program name, then the words after single blanks, as they are:
// the module splits the line itself.
const CommandLineCase commandLineCases[] = {
    {"ProgramAlone", "C:\\m\\tarne_mark.exe", {}, "\"C:\\m\\tarne_mark.exe\""},
    {"WordsAfterSingleBlanks", "C:\\m\\tarne_mark.exe", {"HOSTRUN", "RAM", "SSE2", "K", "64"},
     "\"C:\\m\\tarne_mark.exe\" HOSTRUN RAM SSE2 K 64"},
    {"ProgramWithABlankQuoted", "C:\\my tools\\t.exe", {"F", "a b.txt"}, "\"C:\\my tools\\t.exe\" F a b.txt"},
};
#else
// For people to read: the words after single blanks.
const CommandLineCase commandLineCases[] = {
    {"ProgramAlone", "/m/tarne_mark", {}, "/m/tarne_mark"},
    {"WordsAfterSingleBlanks", "/m/tarne_mark", {"HOSTRUN", "RAM", "SSE2", "K", "64"},
     "/m/tarne_mark HOSTRUN RAM SSE2 K 64"},
    {"WordWithABlank", "/bin/t", {"F", "a b.txt"}, "/bin/t F a b.txt"},
};
#endif

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, IsTheProgramAndItsWords)
{
    ChildLaunch launch;
    launch.program = GetParam().program;
    launch.arguments = GetParam().arguments;
    EXPECT_EQ(ChildProcess::commandLine(launch), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLine, testing::ValuesIn(commandLineCases),
                         [](const testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

#ifdef _WIN32
// One bit per core in a DWORD_PTR mask.
constexpr int firstCoreBeyond = 8 * sizeof(void*);
#else
constexpr int firstCoreBeyond = CPU_SETSIZE;
#endif

// Refused before a child exists, so the program's name does not matter.
TEST(CoreRefusal, ACoreNoMaskCanHoldIsRefusedBeforeAnyStart)
{
    for (const int core : {firstCoreBeyond, firstCoreBeyond + 31, -2}) {
        ChildLaunch launch;
        launch.program = "no-such-program";
        launch.core = core;
        ChildProcess process;
        std::string error;
        EXPECT_FALSE(process.start(launch, error)) << core;
        EXPECT_EQ(error, "core " + std::to_string(core) + " is beyond the cores a process can be pinned to");
    }
}

#ifdef _WIN32
// What only a POSIX child can be given is refused, not ignored.
TEST(PosixOnlyRefusal, EmulatorGroupAndTerminalAreRefused)
{
    ChildLaunch emulated;
    emulated.emulator = {"qemu-i386"};
    ChildLaunch grouped;
    grouped.ownProcessGroup = true;
    ChildLaunch onTerminal;
    onTerminal.terminal = true;
    const std::pair<ChildLaunch, std::string> cases[] = {
        {emulated, "an emulator"}, {grouped, "a process group of its own"}, {onTerminal, "a terminal"}};
    for (const auto& [launch, request] : cases) {
        ChildProcess process;
        std::string error;
        EXPECT_FALSE(process.start(launch, error)) << request;
        EXPECT_EQ(error, "cannot give a Windows child " + request);
    }
}
#endif

} // namespace
