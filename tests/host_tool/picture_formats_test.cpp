// The picture's format is its file's extension, for run --plot, plot -o and
// fleet --plot alike: PNG, SVG or PDF, any other refused before anything
// runs; --keep-plot-data leaves a script and data that gnuplot draws again.
#include "picture_check.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// CPU with two sets, SSE2 also with two copies.
const char* const cpuWithCopies = R"({"format": "tarne_host results", "version": 2, "caches": [],
 "cases": [
  {"test": "CPU", "set": "SSE", "sizeKb": null, "copies": 1, "failed": false, "aggregate": {"median": 11000, "min": 10900, "max": 11100}},
  {"test": "CPU", "set": "SSE2", "sizeKb": null, "copies": 1, "failed": false, "aggregate": {"median": 5500, "min": 5400, "max": 5600}},
  {"test": "CPU", "set": "SSE2", "sizeKb": null, "copies": 2, "failed": false, "aggregate": {"median": 11000, "min": 10900, "max": 11100}}
 ]})";

std::string machineFile(double ram)
{
    return R"({"format": "tarne_host results", "version": 2, "caches": [], "cases": [
  {"test": "RAM", "set": "SSE2", "sizeKb": 64, "copies": 1, "failed": false, "aggregate": {"median": )"
           + std::to_string(ram) + R"(, "min": 1, "max": 99999}}]})";
}

// The files each command reads, written into dir.
void writeInputs(const ScratchDir& dir)
{
    writeFile(dir.file("cpu.json"), cpuWithCopies);
    writeFile(dir.file("n1.json"), machineFile(10000));
    writeFile(dir.file("n2.json"), machineFile(10100));
    writeFile(dir.file("n3.json"), machineFile(5000));
}

// A command up to its picture's option, and that option.
struct Command {
    const char* name;
    std::vector<std::string> arguments;
    const char* pictureOption;
    int exitCode; // when the picture is drawn
    std::vector<std::string> otherOutput; // another file it can write
};

std::vector<Command> commands()
{
    return {
        {"run", {"run", "--module", modulePath(), "-t", "cpu", "-s", "sse2", "-T", "1", "-r", "1"}, "--plot", 0,
         {"--json", "f.json"}},
        {"plot", {"plot", "cpu.json"}, "-o", 0, {}},
        {"fleet", {"fleet", "n1.json", "n2.json", "n3.json"}, "--plot", 1, {"--json", "f.json"}}, // n3 is slow
    };
}

std::vector<std::string> withPicture(const Command& command, const std::string& picture,
                                     const std::vector<std::string>& more = {})
{
    std::vector<std::string> arguments = command.arguments;
    arguments.insert(arguments.end(), {command.pictureOption, picture});
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST(PictureFormats, TheExtensionChoosesTheFormat)
{
    struct Format {
        const char* file;
        PictureKind kind;
    };
    const Format formats[] = {
        {"p.png", PictureKind::Png}, {"p.svg", PictureKind::Svg}, {"p.pdf", PictureKind::Pdf},
        {"p.SVG", PictureKind::Svg}, {"p.Pdf", PictureKind::Pdf},
    };
    for (const Command& command : commands()) {
        for (const Format& format : formats) {
            SCOPED_TRACE(std::string(command.name) + " " + format.file);
            ScratchDir dir;
            writeInputs(dir);
            const ToolResult result = runTool({withPicture(command, format.file)}, dir);
            ASSERT_TRUE(result.ended);
            EXPECT_EQ(result.exitCode, command.exitCode) << result.err;
            EXPECT_STREQ(pictureKindName(pictureKind(dir.file(format.file))), pictureKindName(format.kind));
        }
    }
}

TEST(PictureFormats, AnyOtherExtensionIsRefusedBeforeAnythingIsRead)
{
    const char* const refused[] = {"p.gif", "p.jpg", "picture", "p.png.txt"};
    for (const Command& command : commands()) {
        for (const char* picture : refused) {
            SCOPED_TRACE(std::string(command.name) + " " + picture);
            ScratchDir dir;
            writeInputs(dir);
            fs::remove(dir.file("n2.json")); // a missing input would be named if it were read
            fs::remove(dir.file("cpu.json"));
            const ToolResult result = runTool({withPicture(command, picture, command.otherOutput)}, dir);
            ASSERT_TRUE(result.ended);
            EXPECT_EQ(result.exitCode, 2);
            EXPECT_EQ(result.err, std::string("tarne_host: cannot draw ") + picture
                                      + ": the picture's format is chosen by its extension, .png, .svg or .pdf\n");
            EXPECT_EQ(result.out, "");
            EXPECT_FALSE(fs::exists(dir.file(picture)));
            EXPECT_FALSE(fs::exists(dir.file("f.json")));
        }
    }
}

// The kept folder holds plot.gp and its data; gnuplot run there draws the
// same picture again, in the same format.
TEST(PictureFormats, KeptPlotDataDrawsTheSamePictureAgain)
{
    struct Kept {
        const char* command;
        const char* picture;
        std::vector<std::string> dataFiles;
        bool sameBytes; // a PDF holds the moment it was drawn
    };
    const Kept cases[] = {
        {"plot", "p.svg", {"cpu.dat", "scaling-CPU-0.dat"}, true},
        {"plot", "p.png", {"cpu.dat", "scaling-CPU-0.dat"}, true},
        {"plot", "p.pdf", {"cpu.dat"}, false},
        {"run", "p.svg", {"cpu.dat"}, true},
        {"fleet", "p.png", {"fleet.dat", "fleet-slow.dat"}, true},
        {"fleet", "p.svg", {"fleet.dat", "fleet-slow.dat"}, true},
    };
    for (const Kept& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.picture);
        ScratchDir dir;
        writeInputs(dir);
        Command command = commands()[0];
        for (const Command& each : commands()) {
            if (each.name == std::string(c.command)) {
                command = each;
            }
        }
        const ToolResult result = runTool({withPicture(command, c.picture, {"--keep-plot-data", "kept/data"})}, dir);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, command.exitCode) << result.err;
        for (const std::string& name : c.dataFiles) {
            EXPECT_TRUE(fs::is_regular_file(dir.file("kept/data/" + name))) << name;
        }
        const std::string drawn = dir.file("kept/data/picture" + fs::path(c.picture).extension().string());
        fs::remove(drawn);
        ASSERT_EQ(std::system(("cd '" + dir.file("kept/data") + "' && gnuplot plot.gp").c_str()), 0);
        EXPECT_STREQ(pictureKindName(pictureKind(drawn)), pictureKindName(pictureKind(dir.file(c.picture))));
        EXPECT_NE(pictureKind(drawn), PictureKind::None);
        if (c.sameBytes) {
            EXPECT_TRUE(readFile(drawn) == readFile(dir.file(c.picture))) << "drawn again, the picture differs";
        }
    }
}

// The bars' labels as every other output names a case, one column of the
// tab-separated data as a person editing it reads it.
TEST(PictureFormats, KeptBarLabelsReadAsTheCasesAreNamed)
{
    ScratchDir dir;
    writeFile(dir.file("cpu.json"), cpuWithCopies);
    const ToolResult result = runTool({{"plot", "cpu.json", "-o", "p.png", "--keep-plot-data", "kept"}}, dir);
    ASSERT_TRUE(result.ended);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string data = readFile(dir.file("kept/cpu.dat"));
    EXPECT_NE(data.find("\nSSE2 x2\t11000\t10900\t11100\n"), std::string::npos) << data;
    EXPECT_NE(data.find("\nSSE\t11000\t10900\t11100\n"), std::string::npos) << data;
    EXPECT_NE(readFile(dir.file("kept/plot.gp")).find("set datafile separator tab"), std::string::npos);
}

} // namespace
