#pragma once
// The subcommands; each returns the program's exit code.
#include "host_tool/cli/options.h"

#include <string>

namespace host_tool {

// 0 when every run succeeded, 1 when a run failed, 130 (128 + signal) when
// stopped from outside, 2 for a command that cannot be carried out (an
// output that cannot be written among them) or a picture that could not be
// drawn.
int runCommand(RunSettings settings, const std::string& toolCommandLine);

// 0, or 1 when a case got slower than the threshold or lost its figure; 2
// when a file cannot be read.
int compareCommand(const CompareOptions& options);

// 0; 2 when a file cannot be read or gnuplot is missing; 1 when the
// picture cannot be drawn.
int plotCommand(const PlotOptions& options);

// 0 when every machine is within the threshold; 1 when a machine is slow,
// failed, or its file is missing or unreadable; 2 when no file is named or an
// output cannot be written or drawn.
int fleetCommand(const FleetOptions& options);

// 0 when the reference is written (files left out are named); 2 when no
// file is usable or the reference cannot be written.
int referenceCommand(const ReferenceOptions& options);

// 0 when every machine is within the bands of its kind; 1 when a case is
// outside or missing, a machine's kind is not in the reference, or its file
// failed, is missing or unreadable; 2 when the reference cannot be read, no
// file is named or an output cannot be written.
int checkCommand(const CheckOptions& options);

// 0 when the page is written; 2 when a result file cannot be read (for a
// fleet: none can), the options do not fit together, or the page cannot be
// written.
int reportCommand(const ReportOptions& options);

} // namespace host_tool
