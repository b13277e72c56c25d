#pragma once
// Pictures of result files, drawn by gnuplot into one PNG: one panel per
// test, figure against working-set size (log2 axis) with one curve per
// instruction set and file, the spread of the repetitions as error bars and
// the processor's caches as vertical lines; CPU results as bars. Results of
// several copies at once add a curve per count to those panels and, per
// test, a scaling panel: the aggregate against the count of copies, per
// size, beside the ideal line k x aggregate(1).
#include "host_tool/export/results_json.h"

#include <optional>
#include <string>
#include <vector>

namespace host_tool {

// Panel size in pixels; the picture is one panel wide and one panel high
// per test.
constexpr int plotPanelWidth = 1024;
constexpr int plotPanelHeight = 640;

constexpr int plotExitNoGnuplot = 2;

// One curve of the scaling panel: a case of one file (test, set, size) at
// every count of copies it ran with, and its one-copy median when it has one.
struct ScalingPoint {
    int copies = 1;
    double median = 0;
    double min = 0;
    double max = 0;
};
struct ScalingCurve {
    Test test = Test::Cpu;
    std::string title; // "RAM SSE2 16M", with the file's name when several
    std::vector<ScalingPoint> points; // by count
    std::optional<double> single; // the one-copy median: the ideal line is copies x single
};

// The curves of the cases that ran with more than one copy, in file and
// case order; names name the files.
std::vector<ScalingCurve> scalingCurves(const std::vector<ResultsFile>& files, const std::vector<std::string>& names);

// The caches of the files worth a line on a size axis (no instruction
// cache), each size once.
struct CacheMark {
    std::string label; // "L1d 32K"
    long long kb;
};
std::vector<CacheMark> cacheMarks(const std::vector<ResultsFile>& files);

// What a test's panel shows, and its figure's axis with its unit.
const char* panelTitle(Test test);
const char* axisLabel(Test test);

// " x2" after a case of two copies, nothing after one of one.
std::string copiesSuffix(int copies);

// gnuplot's full path, or empty with a message saying how to install it.
std::string findGnuplot(std::string& message);

// 0 when the picture is written; plotExitNoGnuplot, with a message saying how
// to install it, when gnuplot is not in PATH; 1 with a message otherwise.
int plotResults(const std::vector<ResultsFile>& files, const std::string& outputPath, std::string& message);

} // namespace host_tool
