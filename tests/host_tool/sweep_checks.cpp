#include "sweep_checks.h"

#include "host/report_check.h"
#include "host_tool/stats/aggregate.h"
#include "host_tool/stats/outliers.h"
#include "host/report_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using nlohmann::json;

namespace {

std::string sizeName(int sizeKb)
{
    if (sizeKb % 1048576 == 0) {
        return std::to_string(sizeKb / 1048576) + "G";
    }
    if (sizeKb % 1024 == 0) {
        return std::to_string(sizeKb / 1024) + "M";
    }
    return std::to_string(sizeKb) + "K";
}

std::vector<long long> integersOf(const module_host::Report& report, const std::string& key)
{
    std::vector<long long> values;
    for (const std::string& value : report.valuesOf(key)) {
        values.push_back(std::stoll(value));
    }
    return values;
}

std::vector<std::string> csvFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

std::string numberText(const json& value)
{
    if (value.is_null()) {
        return "";
    }
    std::ostringstream text;
    text.precision(10);
    text << value.get<double>();
    return text.str();
}

} // namespace

std::string caseNameOf(const json& caseEntry)
{
    // A LAT case has no set (null).
    std::string name = caseEntry["test"].get<std::string>()
                       + (caseEntry["set"].is_null() ? "" : " " + caseEntry["set"].get<std::string>());
    if (!caseEntry["sizeKb"].is_null()) {
        name += " " + sizeName(caseEntry["sizeKb"].get<int>());
    }
    if (caseEntry.value("copies", 1) > 1) {
        name += " x" + std::to_string(caseEntry["copies"].get<int>());
    }
    if (caseEntry.value("load", 0) > 0) {
        name += " load " + std::to_string(caseEntry["load"].get<int>());
    }
    return name;
}

const json& caseNamed(const json& document, const std::string& name)
{
    for (const json& entry : document["cases"]) {
        if (caseNameOf(entry) == name) {
            return entry;
        }
    }
    static const json none;
    ADD_FAILURE() << "no case " << name << " in " << document["cases"].dump();
    return none;
}

std::string keptReportName(const json& caseEntry, int repetition)
{
    std::string name = caseEntry["test"].get<std::string>() + "_" + caseEntry["set"].get<std::string>();
    if (!caseEntry["sizeKb"].is_null()) {
        name += "_" + sizeName(caseEntry["sizeKb"].get<int>());
    }
    if (caseEntry.value("copies", 1) > 1) {
        name += "_x" + std::to_string(caseEntry["copies"].get<int>());
    }
    return name + "_r" + std::to_string(repetition) + ".txt";
}

namespace {

// A run (or a copy of one) against its report.
void expectRunAgreesWithReport(const json& run, const std::string& path, bool ram)
{
    const std::string key = ram ? "AV" : "MF";
    SCOPED_TRACE(path);
    module_host::ReportLines lines;
    std::string error;
    ASSERT_TRUE(module_host::readReportLines(path, lines, error)) << error;
    const module_host::ReportCheck check =
        module_host::checkReport(lines, ram ? module_host::TestFamily::Ram : module_host::TestFamily::CpuOrCache);
    ASSERT_TRUE(check.ok) << check.error;
    const module_host::Report& report = check.report;

    std::vector<long long> figures = integersOf(report, key);
    ASSERT_FALSE(figures.empty());
    EXPECT_EQ(run["final"].get<long long>(), figures.back());
    figures.pop_back();
    EXPECT_EQ(run["periodic"].get<std::vector<long long>>(), figures);
    if (ram) {
        std::vector<double> megabytes;
        for (const std::string& value : report.valuesOf("MB")) {
            megabytes.push_back(std::stod(value));
        }
        EXPECT_EQ(run["megabytes"].get<std::vector<double>>(), megabytes);
        EXPECT_EQ(run["rw"].get<std::vector<long long>>(), integersOf(report, "RW"));
        EXPECT_EQ(run["ro"].get<std::vector<long long>>(), integersOf(report, "RO"));
    } else {
        EXPECT_TRUE(run["megabytes"].empty());
    }
    std::vector<int> errLines;
    for (const module_host::ResultLine& line : report.results) {
        if (line.key == "ERR") {
            errLines.push_back(line.lineNumber);
        }
    }
    EXPECT_EQ(run["errLines"].get<std::vector<int>>(), errLines);
    EXPECT_EQ(run["outcome"], errLines.empty() ? "ok" : "verification-errors");
    EXPECT_EQ(run["exitCode"], 0);
    EXPECT_TRUE(run["ended"].get<bool>());
}

} // namespace

void expectRunsAgreeWithReports(const json& caseEntry, const std::string& reportsDir)
{
    const bool ram = caseEntry["test"] == "RAM";
    EXPECT_EQ(caseEntry["key"], ram ? "AV" : "MF");
    EXPECT_EQ(caseEntry["unit"], ram ? "MB/s" : "MFLOP/s");
    for (const json& run : caseEntry["runs"]) {
        const int repetition = run["repetition"].get<int>();
        ASSERT_NO_FATAL_FAILURE(
            expectRunAgreesWithReport(run, reportsDir + "/" + keptReportName(caseEntry, repetition), ram));
    }
}

void expectCopiesAgreeWithReports(const json& caseEntry, const std::string& reportsDir)
{
    const bool ram = caseEntry["test"] == "RAM";
    const int count = caseEntry["copies"].get<int>();
    for (const json& run : caseEntry["runs"]) {
        ASSERT_EQ(run["copies"].size(), static_cast<size_t>(count)) << run.dump();
        const std::string name = keptReportName(caseEntry, run["repetition"].get<int>());
        long long sum = 0;
        for (int copy = 1; copy <= count; ++copy) {
            const json& entry = run["copies"][static_cast<size_t>(copy - 1)];
            EXPECT_EQ(entry["copy"], copy);
            const std::string copyName = name.substr(0, name.size() - 4) + "_c" + std::to_string(copy) + ".txt";
            ASSERT_NO_FATAL_FAILURE(expectRunAgreesWithReport(entry, reportsDir + "/" + copyName, ram));
            sum += entry["final"].get<long long>();
        }
        EXPECT_EQ(run["final"].get<long long>(), sum) << run.dump();
    }
}

void expectModuleBlockFromReport(const json& document, const std::string& reportPath)
{
    module_host::ReportLines lines;
    std::string error;
    ASSERT_TRUE(module_host::readReportLines(reportPath, lines, error)) << error;
    const module_host::ReportCheck check = module_host::checkReport(lines, module_host::TestFamily::CpuOrCache);
    ASSERT_TRUE(check.ok) << check.error;
    const json& module = document["module"];
    EXPECT_EQ(module["title"], lines.lines[0]);
    EXPECT_EQ(module["processor"], check.report.processorName);
    EXPECT_EQ(module["signature"], check.report.signature);
    EXPECT_EQ(module["os"], lines.lines[4]);
    EXPECT_EQ(module["memory"], lines.lines[5]);
}

void expectAggregateOfRuns(const json& caseEntry)
{
    std::vector<host_tool::RunRecord> runs;
    std::vector<double> figures;
    int errCount = 0;
    for (const json& run : caseEntry["runs"]) {
        host_tool::RunRecord record;
        record.errLines = run["errLines"].get<std::vector<int>>();
        errCount += static_cast<int>(record.errLines.size());
        if (!run["final"].is_null()) {
            record.finalFigure = run["final"].get<long long>();
            figures.push_back(run["final"].get<double>());
        }
        runs.push_back(record);
    }
    const json& aggregate = caseEntry["aggregate"];
    EXPECT_EQ(aggregate["count"].get<int>(), static_cast<int>(figures.size()));
    EXPECT_EQ(aggregate["errCount"].get<int>(), errCount);
    if (figures.empty()) {
        EXPECT_TRUE(aggregate["median"].is_null());
        return;
    }
    double mean = 0;
    for (double figure : figures) {
        mean += figure / static_cast<double>(figures.size());
    }
    EXPECT_EQ(aggregate["min"].get<double>(), *std::min_element(figures.begin(), figures.end()));
    EXPECT_EQ(aggregate["max"].get<double>(), *std::max_element(figures.begin(), figures.end()));
    EXPECT_NEAR(aggregate["mean"].get<double>(), mean, 1e-9 * mean);
    const host_tool::Aggregate ofRuns = host_tool::aggregateRuns(runs);
    EXPECT_EQ(aggregate["median"].get<double>(), ofRuns.median);
    // The runs marked as outliers are those outside the fences of these
    // figures, and the aggregate counts them.
    int outliers = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const bool outlier = host_tool::isOutlier(ofRuns.fences, runs[i]);
        EXPECT_EQ(caseEntry["runs"][i]["outlier"].get<bool>(), outlier) << caseEntry["runs"][i].dump();
        outliers += outlier ? 1 : 0;
    }
    EXPECT_EQ(aggregate["outliers"].get<int>(), outliers);
    if (figures.size() < 2) {
        EXPECT_TRUE(aggregate["cv"].is_null());
        return;
    }
    ASSERT_TRUE(ofRuns.cv);
    EXPECT_NEAR(aggregate["cv"].get<double>(), *ofRuns.cv, 1e-9);
}

void expectCsvAgreesWithJson(const std::string& csv, const json& document)
{
    std::istringstream text(csv);
    std::string line;
    ASSERT_TRUE(std::getline(text, line));
    EXPECT_EQ(line, "test,set,size_kb,copies,unit,repetition,outcome,exit_code,final,err_lines,seconds,median,min,max,"
                    "cv,case_err_lines,detail,load,load_size_kb,load_mbs,overlap");
    for (const json& caseEntry : document["cases"]) {
        const json& aggregate = caseEntry["aggregate"];
        for (const json& run : caseEntry["runs"]) {
            ASSERT_TRUE(std::getline(text, line)) << "the CSV ends before a run of " << caseEntry.dump();
            const std::vector<std::string> fields = csvFields(line);
            ASSERT_EQ(fields.size(), 21u) << line;
            EXPECT_EQ(fields[0], caseEntry["test"]);
            EXPECT_EQ(fields[1], caseEntry["set"]);
            EXPECT_EQ(fields[2], caseEntry["sizeKb"].is_null() ? "" : std::to_string(caseEntry["sizeKb"].get<int>()));
            EXPECT_EQ(fields[3], std::to_string(caseEntry["copies"].get<int>()));
            EXPECT_EQ(fields[4], caseEntry["unit"]);
            EXPECT_EQ(fields[5], std::to_string(run["repetition"].get<int>()));
            EXPECT_EQ(fields[6], run["outcome"]);
            EXPECT_EQ(fields[7], std::to_string(run["exitCode"].get<int>()));
            EXPECT_EQ(fields[8], run["final"].is_null() ? "" : std::to_string(run["final"].get<long long>()));
            EXPECT_EQ(fields[9], std::to_string(run["errLines"].size()));
            EXPECT_NEAR(std::stod(fields[10]), run["seconds"].get<double>(), 1e-6);
            EXPECT_EQ(fields[11], numberText(aggregate["median"]));
            EXPECT_EQ(fields[12], numberText(aggregate["min"]));
            EXPECT_EQ(fields[13], numberText(aggregate["max"]));
            if (aggregate["cv"].is_null()) {
                EXPECT_EQ(fields[14], "");
            } else {
                EXPECT_NEAR(std::stod(fields[14]), aggregate["cv"].get<double>(), 1e-9);
            }
            EXPECT_EQ(fields[15], std::to_string(aggregate["errCount"].get<int>()));
            EXPECT_EQ(fields[16], run["detail"]);
            EXPECT_EQ(fields[17], std::to_string(caseEntry.value("load", 0)));
            EXPECT_EQ(fields[18], numberText(caseEntry.value("loadSizeKb", json())));
            EXPECT_EQ(fields[19], numberText(run.value("loadMbs", json())));
            EXPECT_NEAR(std::stod(fields[20]), run["overlap"].get<double>(), 1e-9);
        }
    }
    EXPECT_FALSE(std::getline(text, line)) << "a CSV line without a run: " << line;
}
