// The check, before the first module starts, that every output of a run can
// be written; it leaves nothing behind that was not there.
#include "host_tool/cli/output_check.h"

#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

std::string contentOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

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
        {"files that exist already", "old.json", "old.json", "", "folder", ""},
        {"JSON in a missing folder", "missing/r.json", "", "", "", "cannot write the JSON file "},
        {"CSV in a missing folder", "r.json", "missing/r.csv", "", "", "cannot write the CSV file "},
        {"PNG in a missing folder", "", "", "missing/r.png", "", "cannot write the PNG file "},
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
        auto inDir = [&](const std::string& path) { return path.empty() ? path : dir.file(path); };
        host_tool::RunSettings settings;
        settings.jsonPath = inDir(c.json);
        settings.csvPath = inDir(c.csv);
        settings.plotPath = inDir(c.plot);
        settings.reportsDirectory = inDir(c.reports);
        std::vector<std::string> expectedEntries = {"file", "folder", "old.json"};
        if (c.reports == std::string("reports/deep")) {
            expectedEntries.push_back("reports"); // made for the reports
        }

        std::string error;
        const bool writable = host_tool::checkOutputs(settings, error);
        EXPECT_EQ(writable, *c.error == '\0') << error;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(dir.entries(), expectedEntries);
        EXPECT_EQ(contentOf(dir.file("old.json")), "earlier results\n");
        if (c.reports == std::string("reports/deep")) {
            EXPECT_TRUE(fs::is_directory(dir.file("reports/deep")));
            EXPECT_TRUE(fs::is_empty(dir.file("reports/deep")));
        }
    }
}

} // namespace
