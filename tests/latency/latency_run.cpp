/*
 * Runs the latency program as a child process in a scratch folder and parses the report it leaves
 * there into strings and counts. A run waits for the child's end, so the report can be read
 * afterwards from the same folder. Reading is strict and in order: a fixed header matched line by
 * line, then result lines up to the final average. The first line that breaks the format ends the
 * reading with a failure that quotes or numbers it.
 */
#include "latency_run.h"

#include "host/module_location.h"
#include "host/report_lines.h"
#include "../e2e/module_run.h"

#include <regex>

std::string latencyProgram()
{
    return module_host::directoryOfThisProgram() + TARNE_LATENCY_FILE_NAME;
}

testing::AssertionResult startLatency(module_host::ChildProcess& process, const std::string& line,
                                      const ScratchDir& dir, const std::vector<std::string>& environment)
{
    module_host::ChildLaunch launch;
    launch.program = latencyProgram();
    launch.arguments = wordsOf(line);
    launch.workingDirectory = dir.path();
    launch.environment = environment;
    std::string error;
    if (!process.start(launch, error)) {
        return testing::AssertionFailure() << "cannot start tarne_latency: " << error;
    }
    return testing::AssertionSuccess();
}

LatencyEnd runLatency(const std::string& line, const ScratchDir& dir, const std::vector<std::string>& environment)
{
    module_host::ChildProcess process;
    LatencyEnd end;
    // A function that returns a value cannot use ASSERT_TRUE, so a failed start is recorded here
    // and the wait below still runs.
    EXPECT_TRUE(startLatency(process, line, dir, environment));
    // Only a run that hangs reaches it: 1 GB chains take seconds to build.
    end.ended = process.wait(5 * moduleTimeoutSeconds, end.exitCode);
    return end;
}

namespace {

// The header, line by line: its form, and the parameter it holds, if any.
struct HeaderForm {
    std::regex form;
    const char* param;
};

const std::vector<HeaderForm>& headerForms()
{
    // Entry i is matched against report line i, so the order here is the order of the header. The
    // static makes the regexes compile once, on the first call.
    static const std::vector<HeaderForm> forms = {
        {std::regex(R"(VANTORIX TARNE_LATENCY1 v1\.0 \((x86-32|x86-64)\))"), "architecture"},
        {std::regex(R"(Load-to-use latency of a random chain through every cache line: NS in nanoseconds; CY in TSC cycles\.)"), nullptr},
        {std::regex(""), nullptr},
        {std::regex(R"(CPU : .* \(0x[0-9A-F]{8}\))"), nullptr},
        {std::regex(R"(OS : -?\d+\.-?\d+\.-?\d+)"), nullptr},
        {std::regex(R"(MEMORY : -?\d+ \(free -?\d+\))"), nullptr},
        {std::regex(""), nullptr},
        {std::regex(R"(\[Params\])"), nullptr},
        {std::regex(R"(Size=(\d+))"), "Size"},
        {std::regex(R"(Lines=(\d+))"), "Lines"},
        {std::regex(R"(Pages=(4K|2M|4K\+2M))"), "Pages"},
        {std::regex(R"(HugeKB=(\d+))"), "HugeKB"},
        {std::regex(R"(Cycles=(TSC|none))"), "Cycles"},
    };
    return forms;
}

// An ERR=1 line matches the second alternative and leaves both groups empty; the reader tells it
// from the others by that empty key.
const std::regex resultForm(R"((NS|CY|AVCY|AVNS)=(\d+\.\d\d)|ERR=1)");

} // namespace

testing::AssertionResult readLatencyReport(const std::string& path, LatencyReport& report)
{
    module_host::ReportLines lines;
    std::string error;
    if (!module_host::readReportLines(path, lines, error)) {
        return testing::AssertionFailure() << error;
    }
    report = LatencyReport();
    report.crlf = lines.crlf;
    // Tested before the header, which this single line would fail as too short.
    if (lines.lines.size() == 1 && lines.lines[0] == "MEM ERR=1") {
        report.memoryFailure = true;
        return testing::AssertionSuccess();
    }
    const std::vector<HeaderForm>& forms = headerForms();
    if (lines.lines.size() < forms.size()) {
        return testing::AssertionFailure() << "a header of " << lines.lines.size() << " lines";
    }
    for (size_t i = 0; i < forms.size(); ++i) {
        std::smatch match;
        if (!std::regex_match(lines.lines[i], match, forms[i].form)) {
            return testing::AssertionFailure() << "header line " << i + 1 << " out of form: " << lines.lines[i];
        }
        // Group 1 exists in each form that has a param. The architecture goes to its own field and
        // adds no key to params.
        if (forms[i].param != nullptr) {
            (std::string(forms[i].param) == "architecture" ? report.architecture : report.params[forms[i].param]) =
                match[1];
        }
    }
    for (size_t i = forms.size(); i < lines.lines.size(); ++i) {
        const std::string& line = lines.lines[i];
        std::smatch match;
        if (!std::regex_match(line, match, resultForm)) {
            return testing::AssertionFailure() << "result line " << i + 1 << " out of form: " << line;
        }
        // Tested before the line is taken in, so the AVNS line itself passes and whatever follows
        // it fails, even a second AVNS.
        if (!report.averageNanoseconds.empty()) {
            return testing::AssertionFailure() << "a line after the final line: " << line;
        }
        const std::string key = match[1];
        if (key.empty()) {
            ++report.failures;
        } else if (key == "NS") {
            report.nanoseconds.push_back(match[2]);
        } else if (key == "CY") {
            // With three NS lines and two CY lines read, 2 + 1 equals 3 and the CY is accepted;
            // another CY straight after gives 3 + 1 and fails. A report with no CY lines never
            // gets here.
            if (report.cycles.size() + 1 != report.nanoseconds.size()) {
                return testing::AssertionFailure() << "a CY line not after its step's NS line: line " << i + 1;
            }
            report.cycles.push_back(match[2]);
        } else if (key == "AVCY") {
            report.averageCycles = match[2];
        } else {
            // Only AVNS is left, since resultForm admits no other key.
            report.averageNanoseconds = match[2];
        }
    }
    // A report that stops before AVNS also succeeds, with averageNanoseconds empty, so callers
    // must test for that.
    return testing::AssertionSuccess();
}
