#include "host_tool/sweep/report_reading.h"

#include "common/contract_latency.h"
#include "common/contract_report.h"
#include "host/report_check.h"
#include "host/report_lines.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace host_tool {

namespace {

bool parseInteger(const std::string& text, long long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end != text.c_str() && *end == '\0';
}

bool parseDecimal(const std::string& text, double& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end != text.c_str() && *end == '\0';
}

// The header lines sit at fixed places in a report the checker accepted.
ReportHeader headerOf(const module_host::ReportLines& lines, const module_host::Report& report)
{
    ReportHeader header;
    header.title = lines.lines[0];
    header.processorName = report.processorName;
    header.signature = report.signature;
    header.osLine = lines.lines[4];
    header.memoryLine = lines.lines[5];
    return header;
}

// A latency line's nanoseconds, two decimals, as whole picoseconds.
bool parsePicoseconds(const std::string& text, long long& value)
{
    double nanoseconds = 0;
    if (!parseDecimal(text, nanoseconds) || nanoseconds > 1e12) {
        return false;
    }
    value = std::llround(nanoseconds * 1000.0);
    return true;
}

// tarne_latency's figures: NS lines periodic, AVNS the final one, which it
// writes only when it ends by itself.
bool takeLatencyFigures(const module_host::Report& report, RunRecord& record, std::string& error)
{
    for (const module_host::ResultLine& line : report.results) {
        long long picoseconds = 0;
        if (line.key == contract::failureKey) {
            record.errLines.push_back(line.lineNumber);
        } else if (line.key == contract::nanosecondsKey || line.key == contract::averageNanosecondsKey) {
            if (!parsePicoseconds(line.value, picoseconds)) {
                error = "line " + std::to_string(line.lineNumber) + ": " + line.key + " value out of range";
                return false;
            }
            if (line.key == contract::nanosecondsKey) {
                record.periodic.push_back(picoseconds);
            } else if (record.exitCode == 0) {
                record.finalFigure = picoseconds;
            }
        }
    }
    return true;
}

// Fills the figures; false with a message when a value does not fit.
bool takeFigures(const module_host::Report& report, Test test, bool endedByItself, RunRecord& record,
                 std::string& error)
{
    const std::string key = resultKey(test);
    for (const module_host::ResultLine& line : report.results) {
        long long integer = 0;
        double decimal = 0;
        const bool fits = line.key == contract::megabytesKey ? parseDecimal(line.value, decimal)
                                                             : parseInteger(line.value, integer);
        if (!fits) {
            error = "line " + std::to_string(line.lineNumber) + ": " + line.key + " value out of range";
            return false;
        }
        if (line.key == contract::failureKey) {
            record.errLines.push_back(line.lineNumber);
        } else if (line.key == key) {
            record.periodic.push_back(integer);
        } else if (line.key == contract::megabytesKey) {
            record.megabytes.push_back(decimal);
        } else if (line.key == contract::readWriteKey) {
            record.readWrite.push_back(integer);
        } else if (line.key == contract::readOnlyKey) {
            record.readOnly.push_back(integer);
        }
    }
    // The last MF or AV line is the final one only when the run ended by
    // itself; stopped from outside, every line it wrote was periodic.
    if (endedByItself && record.exitCode == 0 && report.hasFinalLine() && !record.periodic.empty()) {
        record.finalFigure = record.periodic.back();
        record.periodic.pop_back();
    }
    return true;
}

void judgeWithoutReport(RunEnd end, const std::string& moduleMessage, RunRecord& record)
{
    if (end == RunEnd::Hung) {
        record.outcome = Outcome::Hung;
        record.detail += "; no report";
    } else if (end == RunEnd::Interrupted) {
        record.outcome = Outcome::Interrupted;
        record.detail = "stopped before its report existed";
    } else if (record.exitCode == 0) {
        record.outcome = Outcome::Refused;
        record.detail = moduleMessage.empty() ? "the module refused to start (exit code 0, no report)" : moduleMessage;
    } else {
        record.outcome = Outcome::Failed;
        // What the module said, where it said something: why it ended so.
        record.detail = "exit code " + std::to_string(record.exitCode) + " and no report"
                        + (moduleMessage.empty() ? "" : ": " + moduleMessage);
    }
}

} // namespace

void judgeRun(const std::string& reportPath, Test test, RunEnd end, const std::string& moduleMessage,
              RunRecord& record)
{
    std::error_code ignored;
    if (!std::filesystem::exists(reportPath, ignored)) {
        judgeReport(std::nullopt, test, end, moduleMessage, record);
        return;
    }
    // Binary: the checker tells LF from CR LF. A report that cannot be read
    // reads as empty, which the checker rejects.
    std::ifstream file(reportPath, std::ios::binary);
    judgeReport(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()), test, end,
                moduleMessage, record);
}

void judgeReport(const std::optional<std::string>& reportBytes, Test test, RunEnd end,
                 const std::string& moduleMessage, RunRecord& record)
{
    if (!reportBytes) {
        judgeWithoutReport(end, moduleMessage, record);
        return;
    }
    const bool endedByItself = end == RunEnd::ByItself;

    module_host::ReportLines lines;
    module_host::ReportCheck check;
    if (module_host::splitReportLines(*reportBytes, lines, check.error)) {
        check = module_host::checkReport(lines, test == Test::Lat   ? module_host::TestFamily::Latency
                                                : test == Test::Ram ? module_host::TestFamily::Ram
                                                                    : module_host::TestFamily::CpuOrCache);
    }
    std::string figureError;
    if (check.ok && !check.report.memoryFailure) {
        record.header = headerOf(lines, check.report);
        check.ok = test == Test::Lat ? takeLatencyFigures(check.report, record, figureError)
                                     : takeFigures(check.report, test, endedByItself, record, figureError);
    }

    if (end == RunEnd::Hung) {
        record.outcome = Outcome::Hung;
    } else if (end == RunEnd::Interrupted) {
        record.outcome = Outcome::Interrupted;
        record.detail = "stopped with the sweep";
    } else if (!check.ok) {
        record.outcome = Outcome::ReportRejected;
        record.detail = figureError.empty() ? check.error : figureError;
    } else if (check.report.memoryFailure) {
        record.outcome = Outcome::MemoryError;
        record.detail = std::string(contract::memoryErrorLine) + ": the working buffer could not be allocated";
    } else if (record.exitCode != 0) {
        record.outcome = Outcome::Failed;
        record.detail = "exit code " + std::to_string(record.exitCode);
    } else if (!record.finalFigure) {
        record.outcome = Outcome::Failed;
        record.detail = "the report has no final " + std::string(resultKey(test)) + " line";
    } else if (!record.errLines.empty()) {
        record.outcome = Outcome::VerificationErrors;
        record.detail = std::to_string(record.errLines.size()) + " " + contract::failureKey + "="
                        + contract::failureValue + " line(s)";
    } else {
        record.outcome = Outcome::Ok;
    }
}

} // namespace host_tool
