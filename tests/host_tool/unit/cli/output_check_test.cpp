// The check, before the first module starts, that every output of a run can
// be written; it leaves nothing behind that was not there.
#include "host_tool/cli/output_check.h"

#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct Outputs {
    const char* name;
    std::string json;
    std::string csv;
    std::string plot;
    std::string reports;
    const char* error; // empty: every output can be written
};

TEST(OutputCheck, EveryOutputAskedForCanBeWritten)
{
    const Outputs cases[] = {
        {"none asked for", "", "", "", "", ""},
        {"new files and a new reports folder", "r.json", "r.csv", "r.png", "reports/deep", ""},
        {"files that exist already", "old.json", "", "", "folder", ""},
        {"JSON and CSV into one file", "same.out", "same.out", "", "", "the JSON and CSV outputs name one file"},
        {"one existing file spelled two ways", "old.json", "", "folder/../old.json", "", "the JSON and picture outputs name one file"},
        {"CSV onto a link to the JSON", "old.json", "link-to-old.json", "", "", "the JSON and CSV outputs name one file"},
        {"JSON in a missing folder", "missing/r.json", "", "", "", "cannot write the JSON file "},
        {"CSV in a missing folder", "r.json", "missing/r.csv", "", "", "cannot write the CSV file "},
        {"PNG in a missing folder", "", "", "missing/r.png", "", "cannot write the picture file "},
        {"SVG in a missing folder", "", "", "missing/r.svg", "", "cannot write the picture file "},
        {"a picture of no format drawn", "r.json", "", "r.bmp", "", "cannot draw "},
        {"JSON onto a folder", "folder", "", "", "", "cannot write the JSON file "},
        {"a file under a file", "", "file/r.csv", "", "", "cannot write the CSV file "},
        {"reports folder under a file", "", "", "", "file/reports", "cannot create the folder "},
        {"reports folder is a file", "", "", "", "file", "cannot create the folder "},
    };
    for (const Outputs& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        fs::create_directory(dir.file("folder"));
        std::ofstream(dir.file("file")) << "a file\n";
        std::ofstream(dir.file("old.json")) << "earlier results\n";
        fs::create_symlink("old.json", dir.file("link-to-old.json"));
        auto inDir = [&](const std::string& path) { return path.empty() ? path : dir.file(path); };
        host_tool::RunSettings settings;
        settings.jsonPath = inDir(c.json);
        settings.csvPath = inDir(c.csv);
        settings.plotPath = inDir(c.plot);
        settings.reportsDirectory = inDir(c.reports);
        std::vector<std::string> expectedEntries = {"file", "folder", "link-to-old.json", "old.json"};
        if (c.reports == std::string("reports/deep")) {
            expectedEntries.push_back("reports"); // made for the reports
        }

        std::string error;
        const bool writable = host_tool::checkOutputs(settings, error);
        EXPECT_EQ(writable, *c.error == '\0') << error;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(dir.entries(), expectedEntries);
        EXPECT_EQ(fileContent(dir.file("old.json")), "earlier results\n");
        if (c.reports == std::string("reports/deep")) {
            EXPECT_TRUE(fs::is_directory(dir.file("reports/deep")));
            EXPECT_TRUE(fs::is_empty(dir.file("reports/deep")));
        }
    }
}

TEST(OutputCheck, AnOutputThatNamesAnInputIsRefused)
{
    ScratchDir dir;
    std::ofstream(dir.file("a.json")) << "results\n";
    std::ofstream(dir.file("b.json")) << "results\n";
    fs::create_symlink("a.json", dir.file("link.json"));
    struct Case {
        std::string output;
        const char* error; // empty: allowed
    };
    const Case cases[] = {
        {"", ""},
        {"c.json", ""},
        {"b.json", "the JSON output "},
        {"./a.json", "the JSON output "},
        {"link.json", "the JSON output "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const std::string output = c.output.empty() ? "" : dir.file(c.output);
        std::string error;
        const bool distinct = host_tool::distinctFiles({{"JSON", output}},
                                                       {{"old", dir.file("a.json")}, {"new", dir.file("b.json")}}, error);
        EXPECT_EQ(distinct, *c.error == '\0') << error;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

} // namespace
