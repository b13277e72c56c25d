#pragma once
// What a sweep produces: every module run of every case as read from its
// report, and each case's aggregates.
#include "host_tool/model/cases.h"
#include "host_tool/machine/core_order.h"

#include <optional>
#include <string>
#include <vector>

namespace host_tool {

// How one module run ended. Everything but Ok is shown on its case and,
// except Interrupted, makes the sweep fail.
enum class Outcome {
    Ok,
    VerificationErrors, // the report holds ERR=1 lines
    Refused,            // exit code 0 and no report
    MemoryError,        // the report is the single line MEM ERR=1
    ReportRejected,     // the report breaks the report grammar
    Hung,               // still running at its deadline, and stopped
    Failed,             // could not start, or ended without a final line
    Interrupted,        // stopped because the sweep was stopped
};

// The machine-describing lines of a full report.
struct ReportHeader {
    std::string title;
    std::string processorName;
    std::string signature;
    std::string osLine;
    std::string memoryLine;
};

struct CopyRecord;

// One run of a case: its copies of the module started together. With one
// copy the fields are that copy's; with several, the figures are the sum of
// the copies' and the outcome is that of the copy that failed first.
struct RunRecord {
    int repetition = 0; // 1-based
    std::string commandLine;
    double startSeconds = 0; // since the sweep began
    double seconds = 0;      // from the module's start to its end seen by the host
    bool ended = false;      // false: it was killed
    int exitCode = 0;
    Outcome outcome = Outcome::Failed;
    std::string detail; // why, for every outcome but Ok

    // The report's MF or AV lines: every one before the final line, and the
    // final line when the run ended by itself.
    std::vector<long long> periodic;
    std::optional<long long> finalFigure;
    // RAM only: the two MB lines and the RW and RO lines.
    std::vector<double> megabytes;
    std::vector<long long> readWrite;
    std::vector<long long> readOnly;
    std::vector<int> errLines; // line numbers of the ERR=1 lines (one copy's report)
    std::optional<ReportHeader> header; // none without a report the checker accepted

    // Every copy, each with its own figures; empty for a run read back from
    // a file that does not record them.
    std::vector<CopyRecord> copies;
    // The share of the longest copy's time during which every copy ran (1
    // for one copy).
    double overlap = 1.0;
    // A loaded LAT run: the sum of its loaders' final AV figures (MB/s),
    // none when one lacks it; its figures above are the probe's (copy 1).
    std::optional<long long> loadFigure;
    // Where --keep-reports could not keep a copy's report, and why.
    std::vector<std::string> reportsNotKept;
};

// One module process of a run.
struct CopyRecord {
    CorePlace place;                 // core -1: not pinned
    double startOffset = 0;          // seconds after the run's first copy started
    double firstResultOffset = -1;   // RAM: when the host first saw a result line in its report; -1: none
    RunRecord run;                   // its own command line, times, outcome and figures
};

// Tukey's fences of a case's final figures (outliers.h).
struct Fences {
    double low = 0;
    double high = 0;
};

// The figures' median, extremes and mean need a final figure; the CV two.
struct Aggregate {
    int count = 0; // repetitions with a final figure
    std::optional<double> median;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<double> mean;
    std::optional<double> cv; // sample standard deviation over mean
    int errCount = 0;         // ERR=1 lines over every repetition
    std::optional<Fences> fences;
    int outliers = 0; // runs with a final figure outside the fences
};

struct CaseResult {
    CaseSpec spec;
    std::vector<RunRecord> runs;
    Aggregate aggregate;
    // With --until-cv: whether the case's CV came to the target.
    std::optional<bool> converged;
};

// Overlap below it makes a sum of copies' figures doubtful: flagged.
constexpr double lowOverlap = 0.95;

bool isFailure(Outcome outcome);
const char* outcomeName(Outcome outcome);
bool outcomeFromName(const std::string& name, Outcome& outcome); // false for a name of none

} // namespace host_tool
