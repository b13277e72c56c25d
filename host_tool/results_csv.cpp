#include "results_csv.h"

#include "copies.h"

#include <cstdio>

namespace host_tool {

std::string csvDecimal(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string sweepToCsv(const SweepResult& sweep)
{
    std::string csv = "test,set,size_kb,unit,repetition,outcome,exit_code,final,err_lines,seconds,"
                      "median,min,max,cv,case_err_lines,detail\n";
    for (const CaseResult& result : sweep.cases) {
        const CaseSpec& spec = result.spec;
        const Aggregate& aggregate = result.aggregate;
        const bool any = aggregate.count > 0;
        for (const RunRecord& run : result.runs) {
            csv += std::string(testWord(spec.test)) + "," + setLabel(spec.set) + ","
                   + (spec.test == Test::Cpu ? "" : std::to_string(spec.sizeKb)) + "," + unitName(spec.test) + ","
                   + std::to_string(run.repetition) + "," + outcomeName(run.outcome) + ","
                   + std::to_string(run.exitCode) + "," + (run.hasFinal ? std::to_string(run.finalFigure) : "") + ","
                   + std::to_string(errLineCount(run)) + "," + csvDecimal(run.seconds) + ","
                   + (any ? csvDecimal(aggregate.median) : "") + "," + (any ? csvDecimal(aggregate.min) : "") + ","
                   + (any ? csvDecimal(aggregate.max) : "") + "," + (aggregate.hasCv ? csvDecimal(aggregate.cv) : "") + ","
                   + std::to_string(aggregate.errCount) + "," + csvField(run.detail) + "\n";
        }
    }
    return csv;
}

} // namespace host_tool
