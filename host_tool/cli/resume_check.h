#pragma once
// Whether a command line may take up the sweep a results file holds: the
// same cases, times, copies, cores and module, setting by setting.
#include "host_tool/export/sweep_journal.h"
#include "host_tool/sweep/run_settings.h"

#include <optional>
#include <string>
#include <vector>

namespace host_tool {

// False with one line naming the first setting that differs, the file's
// value and this command line's: "--seconds differs (the file's sweep: 2;
// this command line: 1)". planned are this command line's cases, the
// skipped ones among them; moduleSha256 that of its module.
bool sameSweepSettings(const SweepJournal& journal, const RunSettings& settings,
                       const std::vector<CaseSpec>& planned, const std::optional<std::string>& moduleSha256,
                       std::string& error);

} // namespace host_tool
