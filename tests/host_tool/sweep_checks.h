#pragma once
// Checks, as gtest expectations, that tarne_host's results say what the
// module's reports say. Those that end with a fatal failure when what they
// read is missing are called through ASSERT_NO_FATAL_FAILURE.
#include <nlohmann/json.hpp>

#include <string>

// "RAM SSE2 64K", "CPU SSE", "RAM SSE2 64K x2", "LAT 64K load 1": as the table names a case.
std::string caseNameOf(const nlohmann::json& caseEntry);

// The document's case of that name; a failure, and an empty entry, when it has none.
const nlohmann::json& caseNamed(const nlohmann::json& document, const std::string& name);

// The name under which --keep-reports keeps a run's report; with several
// copies, that name with "_c1", "_c2"... before ".txt" is each copy's.
std::string keptReportName(const nlohmann::json& caseEntry, int repetition);

// Every run of the case against its kept report in reportsDir, read with the
// host library's checker: final and periodic figures, RAM lines, ERR lines.
void expectRunsAgreeWithReports(const nlohmann::json& caseEntry, const std::string& reportsDir);

// Every copy of every run of the case against its own kept report, and the
// run's final figure the sum of theirs.
void expectCopiesAgreeWithReports(const nlohmann::json& caseEntry, const std::string& reportsDir);

// The file's module block holds the header lines of this (CPU) report.
void expectModuleBlockFromReport(const nlohmann::json& document, const std::string& reportPath);

// The case's aggregate is that of its runs' final figures and ERR lines. The
// median, CV and outlier marks come from tarne_host's own aggregateRuns: what
// they are for given figures its unit tests pin with fixed values; here, that
// the runs in the file are the ones that went into them.
void expectAggregateOfRuns(const nlohmann::json& caseEntry);

// The CSV file holds one line per run, each with the same figures as the JSON.
void expectCsvAgreesWithJson(const std::string& csv, const nlohmann::json& document);
