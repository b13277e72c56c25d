#pragma once
// Checks a report line by line against the report grammar and returns what
// it says.
//
//   title               VANTORIX TARNE_MARK1 v7.3 (x86-32)    (x86-64 in 64-bit builds)
//   notice              one line of text without a percent sign
//   (empty)
//   CPU : name (0xXXXXXXXX)
//   OS : major.minor.build
//   MEMORY : total (free available)
//   (empty)
//   [Params]
//   Mode=SSE2 | Mode=SSE | Mode=3DNow | Mode=
//   results:  CPU and CACHE   ERR*, (MF, ERR*)*
//             RAM             ERR*, MB, RW, ERR*, MB, RO, ERR*, (AV, ERR*)*
//
// tarne_latency's report (docs/latency.md) has its own title and notice,
// the parameter lines Size, Lines, Pages, HugeKB and Cycles in place of
// Mode, and the results (ERR*, NS, CY?)*, AVCY?, AVNS, every value with two
// decimals.
//
// Either, when the working buffer could not be allocated, is the single
// line "MEM ERR=1". No line may exceed 1024 characters.
#include "host/report_lines.h"

#include <string>
#include <vector>

namespace module_host {

// The report does not name its test; the host knows which one it started.
enum class TestFamily { CpuOrCache, Ram, Latency };

struct ResultLine {
    int lineNumber; // 1-based, in the file
    std::string key;   // ERR, MF, MB, RW, RO or AV; ERR, NS, CY, AVCY or AVNS in a latency report
    std::string value; // the text after "="
};

struct Report {
    bool memoryFailure = false; // the file is the single line "MEM ERR=1"
    bool crlf = false;          // the lines end with CR LF (Windows), not LF
    std::string architecture;   // "x86-32" or "x86-64", from the title
    std::string notice;
    std::string processorName;
    std::string signature;      // eight upper-case hexadecimal digits
    std::string modeLabel;      // "SSE2", "SSE", "3DNow" or ""
    std::vector<ResultLine> results; // the lines after "Mode=", in file order

    // The values of every result line with this key, in file order.
    std::vector<std::string> valuesOf(const std::string& key) const;

    // True when the last result line other than ERR is an MF, AV or AVNS line. A
    // run that ended by itself always ends so; a run stopped from outside
    // before its first periodic line (due after 60 s) never does.
    bool hasFinalLine() const;
};

struct ReportCheck {
    bool ok = false;
    std::string error; // "line N: ..." when not ok
    Report report;
};

ReportCheck checkReport(const ReportLines& lines, TestFamily family);

// readReportLines, then checkReport.
ReportCheck readAndCheckReport(const std::string& path, TestFamily family);

} // namespace module_host
