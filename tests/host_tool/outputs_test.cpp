// run refuses at once, with exit code 2, an output it could not write at the
// sweep's end: no module starts, not even to probe the sets.
#include "tool_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A module that notes each of its starts in dir/started, then is the real one.
std::string writeCountingModule(const ScratchDir& dir)
{
    const std::string path = dir.file("counting-module.sh");
    std::ofstream script(path);
    script << "#!/bin/sh\necho start >> '" << dir.file("started") << "'\nexec '" << modulePath() << "' \"$@\"\n";
    script.close();
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// What is in dir besides the module and the tool's captured output.
std::vector<std::string> leftIn(const ScratchDir& dir)
{
    std::vector<std::string> names;
    for (const std::string& name : dir.entries()) {
        if (name != "counting-module.sh" && name != "tool-stdout.txt" && name != "tool-stderr.txt") {
            names.push_back(name);
        }
    }
    return names;
}

struct Unwritable {
    const char* name;
    std::vector<std::string> options;
    const char* message; // what standard error says
    bool withoutGnuplot = false;
};

TEST(Outputs, AnOutputThatCannotBeWrittenIsRefusedBeforeAnyModuleStarts)
{
    const Unwritable cases[] = {
        {"JSON in a missing folder", {"--json", "missing/r.json"}, "tarne_host: cannot write the JSON file missing/r.json\n"},
        {"CSV in a missing folder", {"--csv", "missing/r.csv"}, "tarne_host: cannot write the CSV file missing/r.csv\n"},
        {"PNG in a missing folder", {"--plot", "missing/r.png"}, "tarne_host: cannot write the picture file missing/r.png\n"},
        {"JSON onto a folder", {"--json", "folder"}, "tarne_host: cannot write the JSON file folder\n"},
        {"reports folder under a file", {"--keep-reports", "file/reports"},
         "tarne_host: cannot create the folder file/reports\n"},
        {"a good JSON, a bad CSV", {"--json", "r.json", "--csv", "missing/r.csv"},
         "tarne_host: cannot write the CSV file missing/r.csv\n"},
        {"PNG without gnuplot", {"--plot", "r.png"}, "apt-get install gnuplot-nox", true},
        {"a picture of no format drawn", {"--plot", "r.gif"},
         "tarne_host: cannot draw r.gif: the picture's format is chosen by its extension, .png, .svg or .pdf\n"},
        {"a picture without an extension", {"--json", "r.json", "--plot", "r"}, "tarne_host: cannot draw r: "},
        {"plot data under a file", {"--plot", "r.svg", "--keep-plot-data", "file/data"},
         "tarne_host: cannot create the folder file/data\n"},
        {"JSON and CSV into one file", {"--json", "same.out", "--csv", "same.out"},
         "tarne_host: the JSON and CSV outputs name one file, same.out and same.out: one would overwrite the other\n"},
        {"one file spelled two ways", {"--json", "folder/../r.png", "--plot", "./r.png"},
         "tarne_host: the JSON and picture outputs name one file, folder/../r.png and ./r.png"},
    };
    for (const Unwritable& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        fs::create_directory(dir.file("folder"));
        writeFile(dir.file("file"), "a file, not a folder\n");
        const std::vector<std::string> before = leftIn(dir);
        std::vector<std::string> arguments = {"run", "--module", writeCountingModule(dir), "-t", "cpu", "-s", "all",
                                              "-T", "1", "-r", "1"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ToolLaunch launch{arguments};
        if (c.withoutGnuplot) {
            launch.environment = {"PATH=" + dir.path()};
        }
        const ToolResult result = runTool(launch, dir);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(dir.file("started"))) << "a module started";
        EXPECT_EQ(leftIn(dir), before) << "the refused run left files behind";
    }
}

// A kept report that cannot be written mid-sweep (here a folder stands
// where the second run's report goes; root may write anywhere else) is an
// output lost: named with the system's reason, the sweep and its other
// files kept, and the exit code 2.
TEST(Outputs, AReportThatCannotBeKeptIsNamedAndFailsTheExitCode)
{
    ScratchDir dir;
    fs::create_directories(dir.file("reports/CPU_SSE2_r2.txt"));
    const ToolResult result = runTool({{"run", "--module", modulePath(), "-t", "cpu", "-s", "sse2", "-T", "1", "-r",
                                        "2", "--json", "r.json", "--keep-reports", "reports"}},
                                      dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find("tarne_host: the report of CPU SSE2 #2 was not kept: reports/CPU_SSE2_r2.txt: "),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("CPU SSE2 #1 was not kept"), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_regular_file(dir.file("reports/CPU_SSE2_r1.txt")));
    EXPECT_EQ(readJson(dir.file("r.json"))["cases"][0]["runs"].size(), 2u);
}

// A reader of the table that has gone (a pipe into head, a pager closed
// early) must not cost the files: the sweep's JSON is written and the exit
// code is the sweep's, not the broken pipe's.
TEST(Outputs, AClosedPipeOnStandardOutputLosesNoFile)
{
    ScratchDir dir;
    // With SIGPIPE at its default, as a shell gives it: this test program
    // may ignore it, and an ignored signal is inherited.
    const std::string script = "set -o pipefail; cd '" + dir.path() + "' && env --default-signal=PIPE '" + toolPath()
                               + "' run --module '"
                               + modulePath() + "' --marker " + marker
                               + " -t cpu -s sse2 -T 1 -r 1 --json r.json --csv r.csv 2>err.txt | true; "
                                 "echo \\$? > status.txt";
    ASSERT_EQ(std::system(("bash -c \"" + script + "\"").c_str()), 0);
    EXPECT_EQ(readFile(dir.file("status.txt")), "0\n") << readFile(dir.file("err.txt"));
    const nlohmann::json results = readJson(dir.file("r.json"));
    ASSERT_EQ(results["cases"].size(), 1u);
    EXPECT_FALSE(results["cases"][0]["runs"][0]["final"].is_null());
    EXPECT_EQ(readFile(dir.file("r.csv")).rfind("test,set,size_kb,copies,unit,", 0), 0u);
}

} // namespace
