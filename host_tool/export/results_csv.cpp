#include "host_tool/export/results_csv.h"

#include "host_tool/base/number_format.h"
#include "host_tool/export/case_identity.h"
#include "host_tool/model/copies.h"

namespace host_tool {

std::string sweepToCsv(const SweepResult& sweep)
{
    std::string csv = std::string(caseIdentityCsvColumns)
                      + ",unit,repetition,outcome,exit_code,final,err_lines,seconds,median,min,max,cv,case_err_lines,detail,"
                        "load,load_size_kb,load_mbs,overlap\n";
    for (const CaseResult& result : sweep.cases) {
        const CaseSpec& spec = result.spec;
        const Aggregate& aggregate = result.aggregate;
        for (const RunRecord& run : result.runs) {
            csv += caseIdentityCsv(spec) + "," + unitName(spec.test) + ","
                   + std::to_string(run.repetition) + "," + outcomeName(run.outcome) + ","
                   + std::to_string(run.exitCode) + "," + (run.finalFigure ? std::to_string(*run.finalFigure) : "") + ","
                   + std::to_string(errLineCount(run)) + "," + exactNumber(run.seconds) + ","
                   + exactOrEmpty(aggregate.median) + "," + exactOrEmpty(aggregate.min) + ","
                   + exactOrEmpty(aggregate.max) + "," + exactOrEmpty(aggregate.cv) + ","
                   + std::to_string(aggregate.errCount) + "," + csvField(run.detail) + ","
                   // A loaded LAT run: its loaders, their buffer and the sum of their figures.
                   + std::to_string(spec.load) + "," + (spec.load > 0 ? std::to_string(spec.loadSizeKb) : "") + ","
                   + (run.loadFigure ? std::to_string(*run.loadFigure) : "") + "," + exactNumber(run.overlap) + "\n";
        }
    }
    return csv;
}

} // namespace host_tool
