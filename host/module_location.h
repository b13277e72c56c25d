#pragma once
#include <string>

namespace module_host {

// The module's file name in this build: "tarne_mark", or "tarne_mark.exe" on
// Windows.
extern const char moduleFileName[];
// tarne_latency's: "tarne_latency", or "tarne_latency.exe" on Windows.
extern const char latencyFileName[];

// The directory of the running program, with its closing separator; empty
// when the running program's own path cannot be read.
std::string directoryOfThisProgram();

// The full path of the module in the directory of the running program; every
// build puts its programs side by side. Empty when the running program's own
// path cannot be read.
std::string moduleNextToThisProgram();
// tarne_latency's, the same way.
std::string latencyNextToThisProgram();

} // namespace module_host
