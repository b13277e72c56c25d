// A sweep that a kill cannot take: the JSON file is kept current after every
// finished run and marked incomplete until the end; SIGKILL at any moment
// leaves a valid file of the finished runs, and run --resume makes the rest,
// ending with the file an uninterrupted sweep writes. A file it cannot
// continue is refused in one line and left as it was.
#include "stand_in.h"
#include "tool_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <thread>

using nlohmann::json;

namespace {

// Three cases, four rounds: twelve runs.
const std::vector<std::string> sweepWords = {"run", "--module", "stand-in.sh", "-t", "ram", "-s", "sse",
                                             "-k", "4K..16K", "-T", "1", "-r", "4"};
constexpr int casesOfTheSweep = 3;
constexpr int runsOfTheSweep = 12;

std::vector<std::string> wordsAnd(std::vector<std::string> words, const std::vector<std::string>& more)
{
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// A module that writes its report after 50 ms, the same figures every run,
// and notes each run it starts in started.txt; where the file hold exists,
// the 8K run waits until it is killed. The 50 ms hold a sweep to at most two
// runs between kills 0 to 120 ms apart, however fast the machine.
void writeQuickModule(const ScratchDir& dir)
{
    writeStandIn(dir, marker,
                 "    echo \"$*\" >> '" + dir.file("started.txt") + "'\n"
                 "    case \" $* \" in *\" K 8 \"*) [ -f '" + dir.file("hold") + "' ] && sleep 300 ;; esac\n"
                 "    sleep 0.05\n"
                     + writeReportCommand(fakeReport("MB=0.01\nRW=2000\nMB=0.01\nRO=3000\nAV=1000\n")));
}

int lineCount(const std::string& path)
{
    const std::string text = readFile(path);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// SIGKILL to the tool and its modules, as a lost session or the OOM killer
// gives it, and the tool's end.
void killHard(module_host::ChildProcess& tool)
{
    kill(-static_cast<pid_t>(tool.processId()), SIGKILL);
    int exitCode = 0;
    ASSERT_TRUE(tool.wait(toolTimeoutSeconds, exitCode));
}

// The file a kill left: results, incomplete, and exactly the runs that
// finished: the first ones of the round-robin order, every one ok; of the
// runs this session started (started.txt) all but at most the one under way.
void expectFinishedRunsOnly(const ScratchDir& dir, int earlier, int& finished)
{
    const json document = readJson(dir.file("r.json"));
    ASSERT_TRUE(document.is_object()) << readFile(dir.file("r.json"));
    EXPECT_EQ(document["format"], "tarne_host results");
    EXPECT_FALSE(document["sweep"]["complete"].get<bool>());
    EXPECT_EQ(document["sweep"]["plan"].size(), static_cast<size_t>(casesOfTheSweep));
    finished = document["sweep"]["finishedRuns"].get<int>();
    int held = 0;
    for (size_t i = 0; i < document["cases"].size(); ++i) {
        const json& runs = document["cases"][i]["runs"];
        const size_t expected = finished / casesOfTheSweep + (static_cast<int>(i) < finished % casesOfTheSweep);
        EXPECT_EQ(runs.size(), expected) << "case " << i << " of " << finished << " runs";
        for (const json& run : runs) {
            EXPECT_EQ(run["outcome"], "ok") << run.dump();
            ++held;
        }
    }
    EXPECT_EQ(held, finished);
    const int started = earlier + lineCount(dir.file("started.txt"));
    EXPECT_LE(finished, started);
    EXPECT_GE(finished, started - 1);
}

// What differs between two sweeps of the same runs on one machine: the
// times, the folders they ran in, the machine's state of the moment (load,
// free memory, clock, steal time) and the busy processes it saw.
json masked(const json& sweep, const ScratchDir& dir)
{
    const std::regex folders(std::regex_replace(dir.path(), std::regex("[.^$|()\\[\\]{}*+?\\\\]"), "\\$&")
                             + "|tarne_host-[0-9]+");
    json document = json::parse(std::regex_replace(sweep.dump(), folders, "FOLDER"));
    document["date"] = "";
    document["sweep"]["wallSeconds"] = 0;
    document["sweep"]["hostOverheadMs"] = nullptr;
    document["warnings"] = nullptr;
    document["fingerprint"]["loadAverage"] = nullptr;
    document["fingerprint"]["steal"] = nullptr;
    document["fingerprint"]["memory"]["availableKb"] = nullptr;
    document["fingerprint"]["memory"]["swapFreeKb"] = nullptr;
    document["fingerprint"]["power"]["currentMhz"] = nullptr;
    for (json& entry : document["cases"]) {
        for (json& run : entry["runs"]) {
            run["startSeconds"] = run["seconds"] = run["startSpreadMs"] = 0;
            for (json& copy : run["copies"]) {
                copy["startSeconds"] = copy["seconds"] = copy["firstResultSeconds"] = 0;
            }
        }
    }
    return document;
}

json uninterruptedSweep()
{
    ScratchDir dir;
    writeQuickModule(dir);
    const ToolResult result = runTool({wordsAnd(sweepWords, {"--json", "r.json"})}, dir);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return masked(readJson(dir.file("r.json")), dir);
}

TEST(Resume, KilledAtRandomMomentsAndResumedEndsAsAnUninterruptedSweep)
{
    ScratchDir dir;
    writeQuickModule(dir);
    // Each kill lands 0 to 120 ms after the attempt's first run started:
    // during a run, between runs or during the file's write, however long
    // the tool takes to start; a fixed seed repeats them.
    std::mt19937 random(20270103);
    std::uniform_int_distribution<int> delayMs(0, 120);
    std::vector<std::string> words = wordsAnd(sweepWords, {"--json", "r.json"});
    int kills = 0;
    int finished = 0;
    int exitCode = -1;
    for (int attempt = 0; attempt < 200 && exitCode != 0; ++attempt) {
        module_host::ChildProcess tool;
        std::string error;
        ASSERT_TRUE(tool.start(toolLaunch({words}, dir, dir.file("out.txt"), dir.file("err.txt")), error)) << error;
        bool ended = false;
        while (!ended && lineCount(dir.file("started.txt")) < 1) {
            ended = tool.wait(0.005, exitCode);
        }
        if (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
            ended = tool.wait(0, exitCode);
        }
        if (ended) {
            break; // it ended before the kill
        }
        ASSERT_NO_FATAL_FAILURE(killHard(tool));
        if (std::filesystem::exists(dir.file("r.json"))
            && readJson(dir.file("r.json"))["sweep"]["complete"].get<bool>()) {
            exitCode = 0; // the kill came after the sweep's last write: nothing is left to resume
            break;
        }
        if (std::filesystem::exists(dir.file("r.json"))) {
            const int earlier = finished;
            ASSERT_NO_FATAL_FAILURE(expectFinishedRunsOnly(dir, earlier, finished)) << "after kill " << kills + 1;
            ++kills;
            words = wordsAnd(sweepWords, {"--resume", "r.json"});
        }
        std::filesystem::remove(dir.file("started.txt"));
    }
    ASSERT_EQ(exitCode, 0) << readFile(dir.file("err.txt"));
    EXPECT_GE(kills, 3);
    const json resumed = readJson(dir.file("r.json"));
    EXPECT_TRUE(resumed["sweep"]["complete"].get<bool>());
    EXPECT_EQ(resumed["sweep"]["finishedRuns"], runsOfTheSweep);
    EXPECT_EQ(masked(resumed, dir), uninterruptedSweep());
}

TEST(Resume, KilledDuringARunKeepsTheRunsBeforeIt)
{
    ScratchDir dir;
    writeQuickModule(dir);
    writeFile(dir.file("hold"), "");
    module_host::ChildProcess tool;
    std::string error;
    ASSERT_TRUE(tool.start(toolLaunch({wordsAnd(sweepWords, {"--json", "r.json"})}, dir, dir.file("out.txt"),
                                      dir.file("err.txt")),
                           error))
        << error;
    // The 8K run has started and waits.
    int exitCode = 0;
    while (lineCount(dir.file("started.txt")) < 2) {
        ASSERT_FALSE(tool.wait(0.02, exitCode)) << "it ended before the 8K run: " << readFile(dir.file("err.txt"));
    }
    ASSERT_NO_FATAL_FAILURE(killHard(tool));
    int finished = 0;
    ASSERT_NO_FATAL_FAILURE(expectFinishedRunsOnly(dir, 0, finished));
    EXPECT_EQ(finished, 1);
    std::filesystem::remove(dir.file("hold"));
    const ToolResult result = runTool({wordsAnd(sweepWords, {"--resume", "r.json"})}, dir);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("resuming r.json: 1 runs were finished"), std::string::npos) << result.err;
    // Eleven runs more, the first run's record kept as it was.
    EXPECT_EQ(lineCount(dir.file("started.txt")), 2 + 11);
    const json document = readJson(dir.file("r.json"));
    EXPECT_TRUE(document["sweep"]["complete"].get<bool>());
    EXPECT_EQ(masked(document, dir), uninterruptedSweep());
}

// A command line or a file that cannot take the sweep up again: exit code 2,
// one line, and the file as it was.
TEST(Resume, RefusesWhatItCannotContinue)
{
    ScratchDir dir;
    writeQuickModule(dir);
    ASSERT_EQ(runTool({wordsAnd(sweepWords, {"--json", "done.json"})}, dir).exitCode, 0);
    json unfinished = readJson(dir.file("done.json"));
    unfinished["sweep"]["complete"] = false;
    unfinished["cases"][2]["runs"] = json::array();
    writeFile(dir.file("other-module.sh"), readFile(dir.file("stand-in.sh")));
    std::filesystem::permissions(dir.file("other-module.sh"), std::filesystem::perms::owner_all);

    struct Refusal {
        const char* name;
        std::vector<std::string> words; // the sweep's command line, changed
        std::function<void(json&)> change; // of the file
        std::string line;
    };
    const auto words = [](std::vector<std::string> changed) { return changed; };
    const auto replaced = [](std::vector<std::string> all, const std::string& option, const std::string& value) {
        *(std::find(all.begin(), all.end(), option) + 1) = value;
        return all;
    };
    const std::string refusal = "tarne_host: cannot resume r.json: ";
    const Refusal refusals[] = {
        {"other seconds", replaced(sweepWords, "-T", "2"), nullptr,
         refusal + "--seconds differs (the file's sweep: 1; this command line: 2)"},
        {"other repetitions", replaced(sweepWords, "-r", "5"), nullptr,
         refusal + "--repetitions differs (the file's sweep: 4; this command line: 5)"},
        {"other sizes", replaced(sweepWords, "-k", "4K,16K"), nullptr,
         refusal + "--sizes differs (the file's sweep: 4K, 8K, 16K; this command line: 4K, 16K)"},
        {"other tests", replaced(sweepWords, "-t", "cpu,ram"), nullptr,
         refusal + "--tests differs (the file's sweep: RAM; this command line: CPU, RAM)"},
        {"other sets", replaced(sweepWords, "-s", "sse,sse2"), nullptr,
         refusal + "--sets differs (the file's sweep: SSE; this command line: SSE, SSE2)"},
        {"warm-up rounds added", wordsAnd(sweepWords, {"--warmup", "1"}), nullptr,
         refusal + "--warmup differs (the file's sweep: 0; this command line: 1)"},
        {"until a CV", wordsAnd(sweepWords, {"--until-cv", "5"}), nullptr,
         refusal + "--until-cv differs (the file's sweep: none; this command line: 5)"},
        {"pinned", wordsAnd(sweepWords, {"--core", "0"}), nullptr,
         refusal + "--core differs (the file's sweep: none; this command line: 0)"},
        {"another module", replaced(sweepWords, "--module", "other-module.sh"), nullptr,
         refusal + "--module differs (the file's sweep: " + dir.file("stand-in.sh")
             + "; this command line: " + dir.file("other-module.sh") + ")"},
        {"the module changed since", words(sweepWords),
         [](json& file) { file["fingerprint"]["module"]["sha256"] = std::string(64, '0'); },
         refusal + "the module's SHA-256 differs (the file's sweep: " + std::string(64, '0')
             + "; this command line: " + unfinished["fingerprint"]["module"]["sha256"].get<std::string>() + ")"},
        {"a complete file", words(sweepWords), [](json& file) { file["sweep"]["complete"] = true; },
         refusal + "its sweep is complete"},
        {"a file of earlier releases, written at the end", words(sweepWords),
         [](json& file) { file["sweep"].erase("complete"); }, refusal + "its sweep is complete"},
        {"not results", words(sweepWords), [](json& file) { file["format"] = "tarne_host comparison"; },
         refusal + "the top level: not a tarne_host results file"},
        {"a run's figure as text", words(sweepWords),
         [](json& file) { file["cases"][0]["runs"][1]["final"] = "1000"; },
         refusal + "cases/0/runs/1/final: not a whole number from 0 to 9007199254740992"},
        {"a run's time below zero", words(sweepWords),
         [](json& file) { file["cases"][1]["runs"][0]["seconds"] = -1; },
         refusal + "cases/1/runs/0/seconds: not a number from 0 to 1e+09"},
        {"a repetition left out", words(sweepWords),
         [](json& file) { file["cases"][0]["runs"].erase(0); },
         refusal + "cases/0/runs/0/repetition: not repetition 1 of at most 4"},
        {"an unknown outcome", words(sweepWords),
         [](json& file) { file["cases"][0]["runs"][0]["outcome"] = "fine"; },
         refusal + "cases/0/runs/0/outcome: not an outcome tarne_host writes"},
        {"a case outside the plan", words(sweepWords),
         [](json& file) { file["cases"][0]["sizeKb"] = 64; }, refusal + "cases/0: a case not in the sweep's plan"},
        {"a run without its copies", words(sweepWords),
         [](json& file) { file["cases"][0]["runs"][0]["copies"] = json::array(); },
         refusal + "cases/0/runs/0/copies: not 1 copies, as its case has"},
        {"--json naming another file", wordsAnd(sweepWords, {"--json", "other.json"}), nullptr,
         "tarne_host: --json names other.json, not the file --resume continues, r.json"},
    };
    for (const Refusal& entry : refusals) {
        SCOPED_TRACE(entry.name);
        json file = unfinished;
        if (entry.change) {
            entry.change(file);
        }
        writeFile(dir.file("r.json"), file.dump(2));
        const std::string before = readFile(dir.file("r.json"));
        const ToolResult result = runTool({wordsAnd(entry.words, {"--resume", "r.json"})}, dir);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, entry.line + "\n");
        EXPECT_EQ(readFile(dir.file("r.json")), before);
    }
    // Not JSON at all, and no file.
    writeFile(dir.file("r.json"), "{\"format\": \"tarne_host res");
    EXPECT_EQ(runTool({wordsAnd(sweepWords, {"--resume", "r.json"})}, dir).err, "tarne_host: cannot resume: r.json is not JSON (byte 27)\n");
    EXPECT_EQ(runTool({wordsAnd(sweepWords, {"--resume", "absent.json"})}, dir).err,
              "tarne_host: cannot resume: cannot open absent.json\n");
}

// The same sweep started again without --resume would replace hours of
// runs with none: it is refused, and the file kept; a finished sweep's file
// is replaced as any output is.
TEST(Resume, ANewSweepDoesNotReplaceAnUnfinishedOne)
{
    ScratchDir dir;
    writeQuickModule(dir);
    ASSERT_EQ(runTool({wordsAnd(sweepWords, {"--json", "r.json"})}, dir).exitCode, 0);
    ASSERT_EQ(runTool({wordsAnd(sweepWords, {"--json", "r.json"})}, dir).exitCode, 0);
    for (const char* key : {"complete", "interrupted"}) {
        SCOPED_TRACE(key);
        json unfinished = readJson(dir.file("r.json"));
        unfinished["sweep"]["complete"] = std::string(key) != "complete";
        unfinished["sweep"]["interrupted"] = std::string(key) == "interrupted";
        writeFile(dir.file("r.json"), unfinished.dump(2));
        const std::string before = readFile(dir.file("r.json"));
        const ToolResult result = runTool({wordsAnd(sweepWords, {"--json", "r.json"})}, dir);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, "tarne_host: r.json holds a sweep that has not finished: add --resume r.json to "
                              "continue it, or remove the file to start again\n");
        EXPECT_EQ(readFile(dir.file("r.json")), before);
    }
}

// compare, plot and fleet do not take a file kept while the sweep ran for
// the sweep's end: they name it.
TEST(Resume, AnUnfinishedFileIsNamedByItsReaders)
{
    ScratchDir dir;
    writeQuickModule(dir);
    ASSERT_EQ(runTool({wordsAnd(sweepWords, {"--json", "done.json"})}, dir).exitCode, 0);
    json unfinished = readJson(dir.file("done.json"));
    unfinished["sweep"]["complete"] = false;
    writeFile(dir.file("part.json"), unfinished.dump(2));
    const std::string named = "its sweep has not finished (still running, or killed; run --resume continues it)";
    const ToolResult compared = runTool({{"compare", "done.json", "part.json"}}, dir);
    EXPECT_NE(compared.out.find("new: " + named + "\n"), std::string::npos) << compared.out;
    EXPECT_EQ(runTool({{"compare", "done.json", "done.json"}}, dir).out.find(named), std::string::npos);
    const ToolResult fleet = runTool({{"fleet", "done.json", "part.json"}}, dir);
    EXPECT_EQ(fleet.exitCode, 1);
    EXPECT_NE(fleet.out.find(named), std::string::npos) << fleet.out;
    const ToolResult plot = runTool({{"plot", "part.json", "-o", "part.png"}}, dir);
    EXPECT_NE(plot.err.find("part.json: " + named), std::string::npos) << plot.err;
}

} // namespace
