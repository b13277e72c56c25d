// The process layer on POSIX, through real children: /bin/sh and small
// system programs, with what they write checked.
#include "host/child_process.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>

namespace {

using module_host::ChildLaunch;
using module_host::ChildProcess;

// Only a hung child reaches it.
constexpr double endSeconds = 120.0;

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

ChildLaunch shell(const std::string& script, const ScratchDir& dir)
{
    ChildLaunch launch;
    launch.program = "/bin/sh";
    launch.arguments = {"-c", script, "sh"};
    launch.workingDirectory = dir.path();
    launch.outputPath = dir.file("out.txt");
    launch.errorOutputPath = dir.file("err.txt");
    return launch;
}

struct RunCase {
    const char* name;
    std::string script; // for /bin/sh -c, with the arguments below as $1...
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::vector<std::string> emulator;
    int exitCode;
    std::string out; // "{dir}" stands for the working folder
    std::string err;
};

const RunCase runCases[] = {
    {"ArgumentsWordByWord", "printf '%s|' \"$@\"", {"a b", "", "c"}, {}, {}, 0, "a b||c|", ""},
    {"InTheWorkingFolder", "pwd; echo made > made.txt; cat made.txt", {}, {}, {}, 0, "{dir}\nmade\n", ""},
    {"OutputAndErrorToTheirFiles", "echo out; echo err >&2; exit 3", {}, {}, {}, 3, "out\n", "err\n"},
    {"NothingOnStandardInput", "cat; echo end", {}, {}, {}, 0, "end\n", ""},
    {"EnvironmentAddedAndReplaced", "echo \"$TARNE_ADDED $HOME ${PATH:+path-kept}\"", {},
     {"TARNE_ADDED=added", "HOME=/replaced"}, {}, 0, "added /replaced path-kept\n", ""},
    {"ThroughTheEmulatorFirst", "echo \"$TARNE_VIA\"", {}, {}, {"/usr/bin/env", "TARNE_VIA=emulator"}, 0,
     "emulator\n", ""},
    {"EndedBySignalGivesMinusItsNumber", "kill -USR1 $$", {}, {}, {}, -SIGUSR1, "", ""},
};

class Run : public testing::TestWithParam<RunCase> {};

TEST_P(Run, TheChildGetsWhatItWasGiven)
{
    const RunCase& run = GetParam();
    ScratchDir dir;
    ChildLaunch launch = shell(run.script, dir);
    launch.arguments.insert(launch.arguments.end(), run.arguments.begin(), run.arguments.end());
    launch.environment = run.environment;
    launch.emulator = run.emulator;
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.start(launch, error)) << error;
    int exitCode = 0;
    ASSERT_TRUE(child.wait(endSeconds, exitCode));
    EXPECT_EQ(exitCode, run.exitCode);
    std::string out = run.out;
    const std::string::size_type at = out.find("{dir}");
    if (at != std::string::npos) {
        out.replace(at, 5, dir.path());
    }
    EXPECT_EQ(readFile(launch.outputPath), out);
    EXPECT_EQ(readFile(launch.errorOutputPath), run.err);
}

INSTANTIATE_TEST_SUITE_P(Children, Run, testing::ValuesIn(runCases),
                         [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

TEST(Terminal, IsTheChildsInputOutputAndControllingTerminal)
{
    ScratchDir dir;
    ChildLaunch launch = shell("test -t 0 && test -t 1 && test -t 2 && echo on-a-terminal; "
                               "ps -o tty= -p $$ | grep -q pts && echo controlling",
                               dir);
    launch.terminal = true;
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.start(launch, error)) << error;
    int exitCode = -1;
    ASSERT_TRUE(child.wait(endSeconds, exitCode));
    EXPECT_EQ(exitCode, 0);
    // The terminal turns line ends into CR LF.
    EXPECT_EQ(child.terminalOutput(), "on-a-terminal\r\ncontrolling\r\n");
}

// The last core this test may run on: not where a child starts by default.
int lastAllowedCore()
{
    cpu_set_t own;
    sched_getaffinity(0, sizeof own, &own);
    int last = 0;
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        last = CPU_ISSET(core, &own) ? core : last;
    }
    return last;
}

TEST(Pinning, TheChildRunsOnItsCoreFromItsFirstInstruction)
{
    const int core = lastAllowedCore();
    ScratchDir dir;
    // cat reads its own affinity as the first thing it does.
    ChildLaunch launch = shell("", dir);
    launch.program = "/bin/cat";
    launch.arguments = {"/proc/self/status"};
    launch.core = core;
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.start(launch, error)) << error;
    int exitCode = -1;
    ASSERT_TRUE(child.wait(endSeconds, exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(readFile(launch.outputPath).find("Cpus_allowed_list:\t" + std::to_string(core) + "\n"),
              std::string::npos)
        << readFile(launch.outputPath);
}

struct RefusalCase {
    const char* name;
    std::string program; // "" : /bin/sh
    std::string folder;  // "" : the scratch folder
    std::string output;  // "" : out.txt in it
    int core;
    std::string error; // the start's error begins with it
};

// A core far beyond this machine's, yet one a cpu_set_t holds.
constexpr int missingCore = CPU_SETSIZE - 1;

const RefusalCase refusalCases[] = {
    {"ACoreThatDoesNotExist", "", "", "", missingCore, "cannot pin it to core 1023: Invalid argument"},
    // The core is given before the program is looked for.
    {"TheCoreBeforeTheProgram", "/no/such/program", "", "", missingCore, "cannot pin it to core 1023"},
    {"AProgramThatDoesNotExist", "/no/such/program", "", "", -1,
     "cannot run /no/such/program: No such file or directory"},
    {"AFolderThatDoesNotExist", "", "/no/such/folder", "", -1, "cannot enter the folder /no/such/folder"},
    {"AnOutputFileThatCannotBeOpened", "", "", "/no/such/folder/out.txt", -1, "cannot open /no/such/folder/out.txt"},
};

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, StartFailsSayingWhyAndNothingRuns)
{
    const RefusalCase& refusal = GetParam();
    ScratchDir dir;
    ChildLaunch launch = shell("echo ran > '" + dir.file("ran.txt") + "'", dir);
    launch.program = refusal.program.empty() ? launch.program : refusal.program;
    launch.workingDirectory = refusal.folder.empty() ? launch.workingDirectory : refusal.folder;
    launch.outputPath = refusal.output.empty() ? launch.outputPath : refusal.output;
    launch.core = refusal.core;
    ChildProcess child;
    std::string error;
    EXPECT_FALSE(child.start(launch, error));
    EXPECT_EQ(error.substr(0, refusal.error.size()), refusal.error) << error;
    int exitCode = 0;
    EXPECT_FALSE(child.wait(0.0, exitCode)) << "no child to wait for";
    EXPECT_FALSE(child.requestStop());
    EXPECT_EQ(readFile(dir.file("ran.txt")), "");
}

INSTANTIATE_TEST_SUITE_P(Starts, Refusal, testing::ValuesIn(refusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// Neither gone nor a zombie: the process state in /proc/PID/stat follows
// the name in parentheses.
// A process that ends while its stat file is read fails the read with
// ESRCH, which libstdc++ throws: it has ended, so it no longer runs.
bool processRuns(unsigned long processId)
{
    std::string stat;
    try {
        stat = readFile("/proc/" + std::to_string(processId) + "/stat");
    } catch (const std::ios_base::failure&) {
        return false;
    }
    const std::string::size_type nameEnd = stat.rfind(')');
    return nameEnd != std::string::npos && stat.size() > nameEnd + 2 && stat[nameEnd + 2] != 'Z';
}

TEST(Ending, RequestStopSendsSigterm)
{
    ScratchDir dir;
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.start(shell("exec sleep 300", dir), error)) << error;
    ASSERT_TRUE(child.requestStop());
    int exitCode = 0;
    ASSERT_TRUE(child.wait(endSeconds, exitCode));
    EXPECT_EQ(exitCode, -SIGTERM);
    EXPECT_FALSE(child.requestStop()) << "it runs no more";
}

TEST(Ending, WaitGivesUpAtItsDeadlineAndKillEndsTheChild)
{
    ScratchDir dir;
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.start(shell("exec sleep 300", dir), error)) << error;
    int exitCode = 12345;
    EXPECT_FALSE(child.wait(0.2, exitCode));
    EXPECT_EQ(exitCode, 12345);
    ASSERT_TRUE(processRuns(child.processId()));
    child.kill();
    EXPECT_FALSE(processRuns(child.processId())) << "killed and reaped";
    EXPECT_FALSE(child.wait(0.0, exitCode));
}

// The host waits on module copies that measure on every core: a wait must
// sleep until the child ends, not wake every few milliseconds to look (a
// second of that was 200 wake-ups, and took 5 % from two copies streaming
// through 1 GB each).
TEST(Ending, WaitSleepsUntilTheChildEnds)
{
    ScratchDir dir;
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.start(shell("exec sleep 1", dir), error)) << error;
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    int exitCode = -1;
    ASSERT_TRUE(child.wait(endSeconds, exitCode));
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    EXPECT_EQ(exitCode, 0);
    EXPECT_LT(after.ru_nvcsw - before.ru_nvcsw, 20) << "voluntary context switches while waiting one second";
}

// One sleep for several children ends when the first of them ends, with the
// others still running, and sleeps meanwhile as a single wait does.
TEST(Ending, WaitForAnyWakesWhenTheFirstChildEnds)
{
    ScratchDir dir;
    ChildProcess first, later;
    std::string error;
    ASSERT_TRUE(later.start(shell("exec sleep 5", dir), error)) << error;
    ASSERT_TRUE(first.start(shell("exec sleep 1", dir), error)) << error;
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    ChildProcess::waitForAny({&later, &first}, endSeconds);
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    int exitCode = -1;
    EXPECT_TRUE(first.wait(0, exitCode)) << "woke before the first child ended";
    EXPECT_FALSE(later.wait(0, exitCode)) << "slept past the first child's end";
    EXPECT_LT(after.ru_nvcsw - before.ru_nvcsw, 20) << "voluntary context switches while waiting one second";
    later.kill();
}

// With a process group of its own, kill() ends what the child started too.
TEST(Ending, KillEndsTheChildsOwnProcessGroup)
{
    ScratchDir dir;
    ChildLaunch launch = shell("sleep 300 & echo $! > started.txt; wait", dir);
    launch.ownProcessGroup = true;
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.start(launch, error)) << error;
    std::string started;
    int exitCode = 0;
    while ((started = readFile(dir.file("started.txt"))).empty()) {
        ASSERT_FALSE(child.wait(0.01, exitCode)) << "ended before it started its own child";
    }
    const unsigned long grandchild = std::stoul(started);
    ASSERT_TRUE(processRuns(grandchild));
    child.kill();
    // SIGKILL reaches the grandchild too, a moment later. Only a grandchild
    // that was not killed reaches the limit.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (processRuns(grandchild)) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the grandchild still runs";
        sched_yield();
    }
}

TEST(Ending, OneChildAtATime)
{
    ScratchDir dir;
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.start(shell("exec sleep 300", dir), error)) << error;
    const unsigned long first = child.processId();
    EXPECT_FALSE(child.start(shell("exit 0", dir), error));
    EXPECT_EQ(error, "a child is already running");
    EXPECT_EQ(child.processId(), first);
    EXPECT_TRUE(processRuns(first));
}

TEST(Ending, TheDestructorKillsAChildStillRunning)
{
    ScratchDir dir;
    unsigned long processId = 0;
    {
        ChildProcess child;
        std::string error;
        ASSERT_TRUE(child.start(shell("exec sleep 300", dir), error)) << error;
        processId = child.processId();
        ASSERT_TRUE(processRuns(processId));
    }
    EXPECT_FALSE(processRuns(processId));
}

} // namespace
