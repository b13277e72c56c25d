// The host library's report reader and checker on any file contents: it
// accepts exactly what the report grammar allows (read a second way in
// report_grammar.cpp), and what it reads out of an accepted report is what
// the file says.
#include "host/report_check.h"
#include "host/report_lines.h"
#include "tests/fuzz/fuzz_require.h"
#include "tests/fuzz/report_grammar.h"

#include <cstdint>
#include <string>

using module_host::ReportCheck;
using module_host::TestFamily;

namespace {

bool sameResults(const std::vector<module_host::ResultLine>& a, const std::vector<module_host::ResultLine>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].lineNumber != b[i].lineNumber || a[i].key != b[i].key || a[i].value != b[i].value) {
            return false;
        }
    }
    return true;
}

void checkFamily(const std::string& bytes, const module_host::ReportLines& lines, const std::string& splitError,
                 TestFamily family)
{
    ReportCheck check;
    if (splitError.empty()) {
        check = module_host::checkReport(lines, family);
    } else {
        check.error = splitError;
    }
    const GrammarReading grammar = readByGrammar(bytes, family);
    if (check.ok && !grammar.valid) {
        std::fprintf(stderr, "the checker accepts a report that the grammar forbids\n");
    }
    if (!check.ok && grammar.valid) {
        std::fprintf(stderr, "the checker refuses a report that the grammar allows: %s\n", check.error.c_str());
    }
    FUZZ_REQUIRE(check.ok == grammar.valid);
    if (!check.ok) {
        FUZZ_REQUIRE(!check.error.empty());
        return;
    }
    const module_host::Report& report = check.report;
    FUZZ_REQUIRE(report.memoryFailure == grammar.memoryFailure);
    FUZZ_REQUIRE(report.crlf == grammar.crlf);
    if (report.memoryFailure) {
        return;
    }
    FUZZ_REQUIRE(report.architecture == grammar.architecture);
    FUZZ_REQUIRE(report.notice == grammar.notice);
    FUZZ_REQUIRE(report.processorName == grammar.processorName);
    FUZZ_REQUIRE(report.signature == grammar.signature);
    FUZZ_REQUIRE(report.modeLabel == grammar.modeLabel);
    FUZZ_REQUIRE(sameResults(report.results, grammar.results));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    module_host::ReportLines lines;
    std::string error;
    const bool split = module_host::splitReportLines(bytes, lines, error);
    FUZZ_REQUIRE(split == error.empty());
    checkFamily(bytes, lines, error, TestFamily::CpuOrCache);
    checkFamily(bytes, lines, error, TestFamily::Ram);
    return 0;
}
