// plot: a picture of one panel per test, alone large or in two columns of
// smaller ones; without gnuplot, or with a result file it cannot read, a
// message and exit code 2.
#include "picture_check.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// One test, so one panel, however many sets it has. The last case failed and its aggregate is all
// null: drawing has to cope with a set that has a value at 4 KB and none at 1 GB. As a version 1
// file it has no copies field.
const char* const twoSets = R"({"format": "tarne_host results", "version": 1,
 "caches": [{"level": 1, "type": "Data", "kb": 32}, {"level": 1, "type": "Instruction", "kb": 32},
            {"level": 2, "type": "Unified", "kb": 512}, {"level": 3, "type": "Unified", "kb": 16384}],
 "cases": [
  {"test": "RAM", "set": "SSE", "sizeKb": 4, "failed": false, "aggregate": {"median": 60000, "min": 59000, "max": 61000}},
  {"test": "RAM", "set": "SSE", "sizeKb": 1024, "failed": false, "aggregate": {"median": 40000, "min": 39000, "max": 42000}},
  {"test": "RAM", "set": "SSE", "sizeKb": 1048576, "failed": false, "aggregate": {"median": 20000, "min": 19000, "max": 21000}},
  {"test": "RAM", "set": "SSE2", "sizeKb": 4, "failed": false, "aggregate": {"median": 62000, "min": 61000, "max": 63000}},
  {"test": "RAM", "set": "SSE2", "sizeKb": 1048576, "failed": true, "aggregate": {"median": null, "min": null, "max": null}}
 ]})";

// With sizeKb null there is no size to plot along, so this panel is drawn as bars, one for each
// set. The empty caches list must be accepted too.
const char* const cpuOnly = R"({"format": "tarne_host results", "version": 1, "caches": [],
 "cases": [
  {"test": "CPU", "set": "SSE", "sizeKb": null, "failed": false, "aggregate": {"median": 11000, "min": 10900, "max": 11100}},
  {"test": "CPU", "set": "SSE2", "sizeKb": null, "failed": false, "aggregate": {"median": 5500, "min": 5400, "max": 5600}}
 ]})";

// RAM at two sizes with one and two copies, CPU with two only.
const char* const copies = R"({"format": "tarne_host results", "version": 2, "caches": [],
 "cases": [
  {"test": "CPU", "set": "SSE2", "sizeKb": null, "copies": 2, "failed": false, "aggregate": {"median": 11000, "min": 10900, "max": 11100}},
  {"test": "RAM", "set": "SSE2", "sizeKb": 4, "copies": 1, "failed": false, "aggregate": {"median": 60000, "min": 59000, "max": 61000}},
  {"test": "RAM", "set": "SSE2", "sizeKb": 4, "copies": 2, "failed": false, "aggregate": {"median": 118000, "min": 117000, "max": 119000}},
  {"test": "RAM", "set": "SSE2", "sizeKb": 16384, "copies": 1, "failed": false, "aggregate": {"median": 9000, "min": 8900, "max": 9100}},
  {"test": "RAM", "set": "SSE2", "sizeKb": 16384, "copies": 2, "failed": false, "aggregate": {"median": 12000, "min": 11000, "max": 13000}}
 ]})";

// The layout is judged by the picture's size alone. A single panel gives 1024x640; from two panels
// on, the picture is 1600 wide and gains 500 in height per row of two. So copies.json, with two
// tests and a scaling panel for each, has four panels in two rows: 1600x1000. Adding ram.json to
// it changes nothing, since its RAM cases join a panel that is already there.
TEST(Plot, OnePanelPerTestInOnePngInTwoColumns)
{
    ScratchDir dir;
    writeFile(dir.file("ram.json"), twoSets);
    writeFile(dir.file("cpu.json"), cpuOnly);
    writeFile(dir.file("copies.json"), copies);
    struct Case {
        std::vector<std::string> inputs;
        uint32_t width;
        uint32_t height;
    };
    const Case cases[] = {
        {{"ram.json"}, 1024, 640},
        {{"cpu.json"}, 1024, 640},             // bars
        {{"ram.json", "cpu.json"}, 1600, 500},  // two tests, two panels side by side
        {{"ram.json", "ram.json"}, 1024, 640},  // two files of one test, in one panel
        {{"copies.json"}, 1600, 1000},          // CPU and RAM above the scaling panel of each
        {{"copies.json", "ram.json"}, 1600, 1000},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"plot"};
        arguments.insert(arguments.end(), c.inputs.begin(), c.inputs.end());
        arguments.insert(arguments.end(), {"-o", "picture.png"});
        // The cases share one folder, so a picture left by the case before could pass for this
        // one's if the tool wrote none.
        std::filesystem::remove(dir.file("picture.png"));
        const ToolResult result = runTool({arguments}, dir);
        SCOPED_TRACE(::testing::PrintToString(c.inputs));
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        const PngSize size = pngSize(dir.file("picture.png"));
        // For anything but a PNG pngSize leaves width and height at 0, so comparing them would
        // only blur the real failure.
        ASSERT_TRUE(size.isPng);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
}

// A missing gnuplot counts with the unreadable inputs, exit code 2, and not with a drawing that
// came out empty, which gives 1. The input here is a good one, so the only thing lacking is the
// program.
TEST(Plot, WithoutGnuplotSaysHowToInstallItAndExitsWithTwo)
{
    ScratchDir dir;
    writeFile(dir.file("ram.json"), twoSets);
    ToolLaunch launch{{"plot", "ram.json", "-o", "picture.png"}};
    launch.environment = {"PATH=" + dir.path()}; // a PATH without gnuplot
    const ToolResult result = runTool(launch, dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 2);
    // A single line end means that the tool's own message is all there is, with no second
    // complaint from a shell or a failed start beside it.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find("apt-get install gnuplot-nox"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("picture.png")));
}

// The file is well formed and of a known version, so it passes every check on reading and fails
// only once there turns out to be no case to draw. That is why the exit code is 1 here, against 2
// for a file that cannot be read.
TEST(Plot, NothingToDrawIsAnError)
{
    ScratchDir dir;
    writeFile(dir.file("empty.json"), R"({"format": "tarne_host results", "version": 1, "caches": [], "cases": []})");
    const ToolResult result = runTool({{"plot", "empty.json", "-o", "picture.png"}}, dir);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("no figure to draw"), std::string::npos) << result.err;
}

TEST(Plot, UnreadableResultFilesExitWithTwo)
{
    ScratchDir dir;
    writeFile(dir.file("ram.json"), twoSets);
    // These are 11 bytes, cut off where a value should follow, so the parser gives up at byte 12,
    // one past the end. Changing this text changes the number in the expected message.
    writeFile(dir.file("not-json.json"), "{\"format\": ");
    // Version 3 is the first above the accepted range of 1 to 2. The rest is kept valid so that
    // nothing else can be the reason for the refusal.
    writeFile(dir.file("other.json"), R"({"format": "tarne_host results", "version": 3, "caches": [], "cases": []})");
    writeFile(dir.file("wrong-type.json"),
              R"({"format": "tarne_host results", "version": 1, "caches": [], "cases": [{"test": 7}]})");
    struct Case {
        std::vector<std::string> inputs;
        const char* message;
    };
    // The first four rows fail one stage later each time: opening, parsing, the version, then the
    // type of a field, named by its path with cases counted from 0.
    const Case cases[] = {
        {{"missing.json"}, "tarne_host: cannot open missing.json\n"},
        {{"not-json.json"}, "tarne_host: not-json.json is not JSON (byte 12)\n"},
        {{"other.json"}, "tarne_host: other.json: version: not a whole number from 1 to 2\n"},
        {{"wrong-type.json"}, "tarne_host: wrong-type.json: cases/0/test: not a string\n"},
        {{"ram.json", "missing.json"}, "tarne_host: cannot open missing.json\n"}, // a good file does not help
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.inputs));
        std::vector<std::string> arguments = {"plot"};
        arguments.insert(arguments.end(), c.inputs.begin(), c.inputs.end());
        arguments.insert(arguments.end(), {"-o", "picture.png"});
        const ToolResult result = runTool({arguments}, dir);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        // The expected text includes its line end, so nothing may follow it on that line.
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // No case here may leave a picture, so none is removed between them; one drawn by mistake
        // would also fail the cases after it.
        EXPECT_FALSE(std::filesystem::exists(dir.file("picture.png")));
    }
}

} // namespace
