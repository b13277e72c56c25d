#pragma once
// Turns what a module run left behind (its exit and its report) into the
// run's figures and outcome.
#include "host_tool/model/results.h"

#include <optional>
#include <string>

namespace host_tool {

enum class RunEnd {
    ByItself,
    Hung,        // stopped by the host at its deadline
    Interrupted, // stopped by the host because the sweep was stopped
};

// Reads the report at reportPath (which may not exist) with the host
// library's checker and fills record's figures, ERR lines, header and
// outcome. record.exitCode and record.ended must be set; moduleMessage is
// what the module printed on standard error, if anything.
void judgeRun(const std::string& reportPath, Test test, RunEnd end, const std::string& moduleMessage,
              RunRecord& record);

// The same from the report's bytes; std::nullopt when the run left no report.
void judgeReport(const std::optional<std::string>& reportBytes, Test test, RunEnd end,
                 const std::string& moduleMessage, RunRecord& record);

} // namespace host_tool
