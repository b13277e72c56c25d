#include "host/report_check.h"

#include "common/contract_latency.h"
#include "common/contract_report.h"

#include <cstring>
#include <regex>

namespace module_host {

namespace {

// A regular expression that matches text literally.
std::string literal(const char* text)
{
    std::string pattern;
    for (; *text != '\0'; ++text) {
        if (std::strchr("\\^$.|?*+()[]{}", *text) != nullptr) {
            pattern += '\\';
        }
        pattern += *text;
    }
    return pattern;
}

// Any of the texts, literally, as one group.
std::string oneOf(std::initializer_list<const char*> texts)
{
    std::string pattern;
    for (const char* text : texts) {
        pattern += (pattern.empty() ? "(" : "|") + literal(text);
    }
    return pattern + ")";
}

const std::regex titleFormat(literal(contract::titleOpening)
                             + oneOf({contract::architecture32, contract::architecture64})
                             + literal(contract::titleClosing));
// No CR inside: a line of text, and some readers end a line at a lone CR.
const std::regex noticeFormat(R"([^%\r]+)");
const std::regex cpuFormat(literal(contract::processorLabel) + R"((.*) \(0x([0-9A-F]{8})\))");
const std::regex osFormat(literal(contract::systemLabel) + R"(-?\d+\.-?\d+\.-?\d+)");
const std::regex memoryFormat(literal(contract::memoryLabel) + R"(-?\d+ \(free -?\d+\))");
const std::regex paramsFormat(literal(contract::paramsLine));
const std::regex modeFormat(literal(contract::modeKey) + "="
                            + oneOf({contract::sse2Label, contract::sseLabel, contract::amd3dnowLabel,
                                     contract::noSetLabel}));
const std::regex emptyLine("");
// Three alternatives, each a key group and a value group.
const std::regex resultFormat(
    oneOf({contract::failureKey}) + "=" + oneOf({contract::failureValue}) + "|"
    + oneOf({contract::mflopsKey, contract::readWriteKey, contract::readOnlyKey, contract::averageKey}) + R"(=(-?\d+))"
    + "|" + oneOf({contract::megabytesKey}) + R"(=(-?\d+\.\d\d))");

const std::regex latencyTitleFormat(literal(contract::latencyTitleOpening)
                                    + oneOf({contract::architecture32, contract::architecture64})
                                    + literal(contract::titleClosing));
const std::regex latencyNoticeFormat(literal(contract::latencyNoticeLine));
const std::regex sizeFormat(literal(contract::sizeKey) + R"(=\d+)");
const std::regex linesFormat(literal(contract::linesKey) + R"(=\d+)");
const std::regex pagesFormat(literal(contract::pagesKey) + "="
                             + oneOf({contract::pagesMixed, contract::pagesSmall, contract::pagesHuge}));
const std::regex hugeKbFormat(literal(contract::hugeKbKey) + R"(=\d+)");
const std::regex cyclesFormat(literal(contract::cyclesKey) + "=" + oneOf({contract::cyclesTsc, contract::cyclesNone}));
// Two alternatives, each a key group and a value group.
const std::regex latencyResultFormat(
    oneOf({contract::failureKey}) + "=" + oneOf({contract::failureValue}) + "|"
    + oneOf({contract::averageNanosecondsKey, contract::averageCyclesKey, contract::nanosecondsKey,
             contract::cyclesPerLoadKey})
    + R"(=(\d+\.\d\d))");

// One header line: its required form, and what it is called in an error.
struct HeaderLine {
    const std::regex* format;
    const char* name;
};

const HeaderLine header[] = {
    {&titleFormat, "title"},
    {&noticeFormat, "notice line"},
    {&emptyLine, "empty line after the notice"},
    {&cpuFormat, "CPU line"},
    {&osFormat, "OS line"},
    {&memoryFormat, "MEMORY line"},
    {&emptyLine, "empty line after the summary"},
    {&paramsFormat, "[Params] line"},
    {&modeFormat, "Mode line"},
};
const int headerLength = static_cast<int>(sizeof header / sizeof header[0]);

const HeaderLine latencyHeader[] = {
    {&latencyTitleFormat, "title"},
    {&latencyNoticeFormat, "notice line"},
    {&emptyLine, "empty line after the notice"},
    {&cpuFormat, "CPU line"},
    {&osFormat, "OS line"},
    {&memoryFormat, "MEMORY line"},
    {&emptyLine, "empty line after the summary"},
    {&paramsFormat, "[Params] line"},
    {&sizeFormat, "Size line"},
    {&linesFormat, "Lines line"},
    {&pagesFormat, "Pages line"},
    {&hugeKbFormat, "HugeKB line"},
    {&cyclesFormat, "Cycles line"},
};
const int latencyHeaderLength = static_cast<int>(sizeof latencyHeader / sizeof latencyHeader[0]);

std::string at(int lineNumber, const std::string& message)
{
    return "line " + std::to_string(lineNumber) + ": " + message;
}

// No line of a report comes near this (the longest is a "%.2f" value or the
// notice). A longer one is refused before any regular expression sees it:
// their matching recurses once per character and would overflow the stack.
constexpr size_t maxLineLength = 1024;

bool linesWithinLength(const std::vector<std::string>& lines, std::string& error)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() > maxLineLength) {
            error = at(static_cast<int>(i) + 1, "longer than " + std::to_string(maxLineLength) + " characters");
            return false;
        }
    }
    return true;
}

bool checkHeader(const std::vector<std::string>& lines, const HeaderLine* header, int headerLength, Report& report,
                 std::string& error)
{
    for (int i = 0; i < headerLength; ++i) {
        const int lineNumber = i + 1;
        if (i >= static_cast<int>(lines.size())) {
            error = at(lineNumber, std::string("file ends before the ") + header[i].name);
            return false;
        }
        const std::string& line = lines[i];
        std::smatch match;
        if (!std::regex_match(line, match, *header[i].format)) {
            error = at(lineNumber, std::string("expected the ") + header[i].name + ", found \"" + line + "\"");
            return false;
        }
        if (header[i].format == &titleFormat || header[i].format == &latencyTitleFormat) {
            report.architecture = match[1];
        } else if (header[i].format == &noticeFormat || header[i].format == &latencyNoticeFormat) {
            report.notice = line;
        } else if (header[i].format == &cpuFormat) {
            report.processorName = match[1];
            report.signature = match[2];
        } else if (header[i].format == &modeFormat) {
            report.modeLabel = match[1];
        }
    }
    return true;
}

// RAM results: these four lines in this order, ERR lines allowed only before
// an MB line; afterwards AV lines and ERR lines.
const char* const ramOpening[] = {contract::megabytesKey, contract::readWriteKey, contract::megabytesKey,
                                  contract::readOnlyKey};
const int ramOpeningLength = 4;

// Latency results: NS (with CY after it) per step, ERR lines before a
// step's; at the end AVCY where there are CY lines, then AVNS, the last.
bool checkLatencyOrder(const Report& report, int endLineNumber, std::string& error)
{
    std::string previous; // the last key other than ERR
    for (const ResultLine& result : report.results) {
        const std::string& key = result.key;
        const bool ended = previous == contract::averageNanosecondsKey;
        const bool fits = key == contract::failureKey || key == contract::nanosecondsKey
                              ? !ended && previous != contract::averageCyclesKey
                          : key == contract::cyclesPerLoadKey ? previous == contract::nanosecondsKey
                          : key == contract::averageCyclesKey ? previous == contract::cyclesPerLoadKey
                                                              : !ended && previous != "";
        if (!fits) {
            error = at(result.lineNumber, "a " + key + " line " + (previous.empty() ? "first" : "after " + previous));
            return false;
        }
        if (key != contract::failureKey) {
            previous = key;
        }
    }
    if (previous == contract::averageCyclesKey) {
        error = at(endLineNumber, std::string("file ends before the ") + contract::averageNanosecondsKey + " line");
        return false;
    }
    return true;
}

bool checkResultOrder(const Report& report, TestFamily family, int endLineNumber, std::string& error)
{
    if (family == TestFamily::Latency) {
        return checkLatencyOrder(report, endLineNumber, error);
    }
    int opened = 0; // RAM lines of the opening seen so far
    for (const ResultLine& result : report.results) {
        if (family == TestFamily::CpuOrCache) {
            if (result.key != contract::failureKey && result.key != contract::mflopsKey) {
                error = at(result.lineNumber, "a CPU or CACHE report holds no " + result.key + " line");
                return false;
            }
            continue;
        }
        if (opened < ramOpeningLength) {
            const std::string expected = ramOpening[opened];
            if (result.key == expected) {
                ++opened;
            } else if (!(result.key == contract::failureKey && expected == contract::megabytesKey)) {
                error = at(result.lineNumber, "expected the " + expected + " line, found " + result.key);
                return false;
            }
        } else if (result.key != contract::failureKey && result.key != contract::averageKey) {
            error = at(result.lineNumber, "expected an AV or ERR line, found " + result.key);
            return false;
        }
    }
    if (family == TestFamily::Ram && opened < ramOpeningLength) {
        error = at(endLineNumber, std::string("file ends before the ") + ramOpening[opened] + " line");
        return false;
    }
    return true;
}

} // namespace

std::vector<std::string> Report::valuesOf(const std::string& key) const
{
    std::vector<std::string> values;
    for (const ResultLine& result : results) {
        if (result.key == key) {
            values.push_back(result.value);
        }
    }
    return values;
}

bool Report::hasFinalLine() const
{
    for (auto result = results.rbegin(); result != results.rend(); ++result) {
        if (result->key != contract::failureKey) {
            return result->key == contract::mflopsKey || result->key == contract::averageKey
                   || result->key == contract::averageNanosecondsKey;
        }
    }
    return false;
}

ReportCheck checkReport(const ReportLines& lines, TestFamily family)
{
    ReportCheck check;
    check.report.crlf = lines.crlf;
    const std::vector<std::string>& text = lines.lines;
    if (text.size() == 1 && text[0] == contract::memoryErrorLine) {
        check.report.memoryFailure = true;
        check.ok = true;
        return check;
    }
    const bool latency = family == TestFamily::Latency;
    const HeaderLine* headerLines = latency ? latencyHeader : header;
    const int length = latency ? latencyHeaderLength : headerLength;
    if (!linesWithinLength(text, check.error) || !checkHeader(text, headerLines, length, check.report, check.error)) {
        return check;
    }
    const std::regex& format = latency ? latencyResultFormat : resultFormat;
    const int groups = latency ? 4 : 6;
    for (int i = length; i < static_cast<int>(text.size()); ++i) {
        std::smatch match;
        if (!std::regex_match(text[i], match, format)) {
            check.error = at(i + 1, "not a result line: \"" + text[i] + "\"");
            return check;
        }
        // Exactly one of the alternatives matched: key and value are its two
        // groups.
        for (int group = 1; group < groups; group += 2) {
            if (match[group].matched) {
                check.report.results.push_back({i + 1, match[group], match[group + 1]});
            }
        }
    }
    const int endLineNumber = static_cast<int>(text.size()) + 1;
    check.ok = checkResultOrder(check.report, family, endLineNumber, check.error);
    return check;
}

ReportCheck readAndCheckReport(const std::string& path, TestFamily family)
{
    ReportLines lines;
    ReportCheck check;
    if (!readReportLines(path, lines, check.error)) {
        return check;
    }
    return checkReport(lines, family);
}

} // namespace module_host
