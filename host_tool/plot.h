#pragma once
// Pictures of result files, drawn by gnuplot into one PNG: one panel per
// test, figure against working-set size (log2 axis) with one curve per
// instruction set and file, the spread of the repetitions as error bars and
// the processor's caches as vertical lines; CPU results as bars.
#include "results_json.h"

#include <string>
#include <vector>

namespace host_tool {

// Panel size in pixels; the picture is one panel wide and one panel high
// per test.
constexpr int plotPanelWidth = 1024;
constexpr int plotPanelHeight = 640;

constexpr int plotExitNoGnuplot = 2;

// gnuplot's full path, or empty with a message saying how to install it.
std::string findGnuplot(std::string& message);

// 0 when the picture is written; plotExitNoGnuplot, with a message saying how
// to install it, when gnuplot is not in PATH; 1 with a message otherwise.
int plotResults(const std::vector<ResultsFile>& files, const std::string& outputPath, std::string& message);

} // namespace host_tool
