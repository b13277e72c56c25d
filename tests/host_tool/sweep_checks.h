#pragma once
// Checks, as gtest expectations, that tarne_host's results say what the
// module's reports say.
#include <nlohmann/json.hpp>

#include <string>

// "RAM SSE2 64K", "CPU SSE": as the table names a case.
std::string caseNameOf(const nlohmann::json& caseEntry);

// The name under which --keep-reports keeps a run's report.
std::string keptReportName(const nlohmann::json& caseEntry, int repetition);

// Every run of the case against its kept report in reportsDir, read with the
// host library's checker: final and periodic figures, RAM lines, ERR lines.
void expectRunsAgreeWithReports(const nlohmann::json& caseEntry, const std::string& reportsDir);

// The file's module block holds the header lines of this (CPU) report.
void expectModuleBlockFromReport(const nlohmann::json& document, const std::string& reportPath);

// The case's aggregate, computed again from its runs' final figures.
void expectAggregateOfRuns(const nlohmann::json& caseEntry);

// The CSV file holds one line per run, each with the same figures as the JSON.
void expectCsvAgreesWithJson(const std::string& csv, const nlohmann::json& document);
