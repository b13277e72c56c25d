// Result files that tarne_host did not write, through the real program:
// compare and plot refuse each with exit code 2 and one line that names the
// file and the field; fleet lists the machine as unreadable with that line.
#include "tool_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

// A valid version 2 file: a CPU case with three runs and a RAM case of two
// copies, with a fingerprint.
json validFile()
{
    const auto run = [](int repetition, double final) {
        return json{{"repetition", repetition}, {"outcome", "ok"}, {"final", final}};
    };
    return {
        {"format", "tarne_host results"},
        {"version", 2},
        {"host", "node"},
        {"caches", {{{"level", 1}, {"type", "Data"}, {"kb", 32}}}},
        {"fingerprint", {{"processor", {{"name", "Same CPU"}}}, {"cores", {{"logical", 2}}}}},
        {"pinnedCore", nullptr},
        {"repetitions", 3},
        {"cases",
         {{{"test", "CPU"}, {"set", "SSE2"}, {"sizeKb", nullptr}, {"copies", 1}, {"failed", false},
           {"aggregate", {{"count", 3}, {"median", 1002}, {"min", 1000}, {"max", 1004}}},
           {"runs", {run(1, 1000), run(2, 1002), run(3, 1004)}}},
          {{"test", "RAM"}, {"set", "SSE2"}, {"sizeKb", 64}, {"copies", 2}, {"failed", false},
           {"aggregate", {{"count", 1}, {"median", 9000}, {"min", 9000}, {"max", 9000}}},
           {"runs", {run(1, 9000)}}}}},
    };
}

// The valid file with the value at pointer replaced by the text given,
// which need not be JSON.
std::string patched(const char* pointer, const std::string& text)
{
    const std::string placeholder = "\"@placeholder@\"";
    json document = validFile();
    document[json::json_pointer(pointer)] = "@placeholder@";
    std::string file = document.dump(2);
    return file.replace(file.find(placeholder), placeholder.size(), text);
}

std::string withoutAggregate()
{
    json document = validFile();
    document["cases"][0].erase("aggregate");
    return document.dump(2);
}

struct Hostile {
    const char* name;
    std::string contents; // of hostile.json
    const char* line;     // what tarne_host says of it, without "tarne_host: " and the line end
};

// Every way a file can be wrong that the reader must refuse, each with the
// line that names the file and the field.
std::vector<Hostile> hostileFiles()
{
    const std::string head = R"({"format": "tarne_host results", "version": 2, "caches": [], "cases": [)";
    return {
        {"cases as a string", patched("/cases", R"("many")"), "hostile.json: cases: not an array"},
        {"a truncated file", head, "hostile.json is not JSON (byte 72)"},
        {"a NaN figure, as a string", patched("/cases/0/aggregate/median", R"("NaN")"),
         "hostile.json: cases/0/aggregate/median: not a number from 0 to 1e+12"},
        {"an infinite figure", patched("/cases/0/aggregate/max", "1e999"),
         "hostile.json holds a number beyond a double's range (byte 544)"},
        {"a negative figure", patched("/cases/0/runs/1/final", "-1002"),
         "hostile.json: cases/0/runs/1/final: not a number from 0 to 1e+12"},
        {"a figure of 1e308", patched("/cases/1/aggregate/median", "1e308"),
         "hostile.json: cases/1/aggregate/median: not a number from 0 to 1e+12"},
        {"a negative size", patched("/cases/1/sizeKb", "-64"),
         "hostile.json: cases/1/sizeKb: not a whole number from 4 to 1048576"},
        {"a size of 2^62", patched("/cases/1/sizeKb", "4611686018427387904"),
         "hostile.json: cases/1/sizeKb: not a whole number from 4 to 1048576"},
        {"a huge repetition count", patched("/cases/0/runs/2/repetition", "1000000000"),
         "hostile.json: cases/0/runs/2/repetition: not a whole number from 1 to 1000"},
        {"a huge count of repetitions", patched("/repetitions", "18446744073709551615"),
         "hostile.json: repetitions: not a whole number from 1 to 1000"},
        {"a huge copies count", patched("/cases/1/copies", "100000"),
         "hostile.json: cases/1/copies: not a whole number from 1 to 1024"},
        {"an unknown test", patched("/cases/1/test", R"("GPU")"), "hostile.json: cases/1/test: not CPU, CACHE, RAM or LAT"},
        {"an unknown set", patched("/cases/0/set", R"("AVX")"), "hostile.json: cases/0/set: not SSE, SSE2 or 3DNow"},
        {"a case without its aggregate", withoutAggregate(), "hostile.json: cases/0/aggregate: missing"},
        {"a fingerprint's count as a string", patched("/fingerprint/cores/logical", R"("2")"),
         "hostile.json: fingerprint/cores/logical: not a whole number from 0 to 1073741824"},
        {"a negative cache size", patched("/caches/0/kb", "-32"),
         "hostile.json: caches/0/kb: not a whole number from 0 to 1099511627776"},
        {"100,000 arrays deep", head + std::string(100000, '['), "hostile.json is nested deeper than 64 levels"},
        {"a file over the size cap", patched("/host", "\"" + std::string((64 << 20) + 1, 'x') + "\""),
         "hostile.json is larger than 64 MiB, the most a result file may hold"},
        {"another format word", patched("/format", R"("tarne_host comparison")"),
         "hostile.json: format: not \"tarne_host results\""},
        {"a later version", patched("/version", "3"), "hostile.json: version: not a whole number from 1 to 2"},
        {"version 0", patched("/version", "0"), "hostile.json: version: not a whole number from 1 to 2"},
    };
}

TEST(HostileResultFiles, CompareRefusesEachWithOneLineNamingTheField)
{
    ScratchDir dir;
    writeFile(dir.file("valid.json"), validFile().dump(2));
    const ToolResult valid = runTool({{"compare", "valid.json", "valid.json"}}, dir);
    ASSERT_TRUE(valid.ended);
    ASSERT_EQ(valid.exitCode, 0) << valid.out << valid.err;
    for (const Hostile& hostile : hostileFiles()) {
        SCOPED_TRACE(hostile.name);
        writeFile(dir.file("hostile.json"), hostile.contents);
        for (const auto& arguments : {std::vector<std::string>{"compare", "valid.json", "hostile.json"},
                                      std::vector<std::string>{"compare", "hostile.json", "valid.json"}}) {
            const ToolResult result = runTool({arguments}, dir);
            ASSERT_TRUE(result.ended);
            EXPECT_EQ(result.exitCode, 2);
            EXPECT_EQ(result.err, "tarne_host: " + std::string(hostile.line) + "\n");
            EXPECT_EQ(result.out, "");
        }
    }
}

TEST(HostileResultFiles, PlotRefusesThemAndDrawsNothing)
{
    ScratchDir dir;
    writeFile(dir.file("valid.json"), validFile().dump(2));
    const std::vector<Hostile> all = hostileFiles();
    for (const size_t row : {0, 4, 16}) { // cases as a string, a negative figure, 100,000 deep
        const Hostile& hostile = all[row];
        SCOPED_TRACE(hostile.name);
        writeFile(dir.file("hostile.json"), hostile.contents);
        const ToolResult result = runTool({{"plot", "valid.json", "hostile.json", "-o", "picture.png"}}, dir);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, "tarne_host: " + std::string(hostile.line) + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file("picture.png")));
    }
}

// The fleet's line of the machine "hostile", as the table prints it.
std::string fleetLine(const std::string& out)
{
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("hostile ", 0) == 0) {
            return line;
        }
    }
    return "";
}

// A fleet goes on without a machine whose file it cannot read: it is
// listed as unreadable, with the same line, and the health check fails.
TEST(HostileResultFiles, FleetListsTheMachineAsUnreadable)
{
    ScratchDir dir;
    writeFile(dir.file("n1.json"), validFile().dump(2));
    writeFile(dir.file("n2.json"), validFile().dump(2));
    const std::vector<Hostile> all = hostileFiles();
    for (const size_t row : {1, 5, 18}) { // truncated, a figure of 1e308, another format word
        const Hostile& hostile = all[row];
        SCOPED_TRACE(hostile.name);
        writeFile(dir.file("hostile.json"), hostile.contents);
        const ToolResult result = runTool({{"fleet", "n1.json", "n2.json", "hostile.json"}}, dir);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_EQ(fleetLine(result.out), "hostile              unreadable        -  " + std::string(hostile.line));
        EXPECT_EQ(result.err, "");
    }
}

} // namespace
