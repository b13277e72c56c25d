#pragma once
// Stand-ins for the module, for what the real one does not do on demand:
// hang, write ERR lines or a broken report, refuse a set.
#include "tool_run.h"

#include <string>

// A shell script, dir/stand-in.sh, that runs the commands `special` (shell
// lines, with $report holding the F value) for command lines that hold
// `words`, and the real module otherwise. Returns its path.
std::string writeStandIn(const ScratchDir& dir, const std::string& words, const std::string& special);

// A report in the module's grammar with these result lines.
std::string fakeReport(const std::string& results);

// Shell lines that write text to the report and end with exit code 0.
std::string writeReportCommand(const std::string& text);
