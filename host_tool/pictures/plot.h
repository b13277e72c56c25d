#pragma once
// Pictures of result files, drawn by gnuplot into one PNG, SVG or PDF (by the
// output's extension): one panel per test, figure against working-set size
// (log2 axis) with one curve per instruction set and file, the spread of the
// repetitions as error bars and the processor's caches as vertical lines;
// CPU results as bars. Results of
// several copies at once add a curve per count to those panels and, per
// test, a scaling panel: the aggregate against the count of copies, per
// size, beside the ideal line k x aggregate(1).
#include "host_tool/pictures/gnuplot_drawing.h"
#include "host_tool/export/results_json.h"

#include <optional>
#include <string>
#include <vector>

namespace host_tool {

// Panel sizes in pixels: one panel alone is large; several stand in two
// columns of smaller ones, so that CPU and RAM with their two scaling panels
// fit a screen of 1,920 x 1,080.
constexpr int plotPanelWidth = 1024;
constexpr int plotPanelHeight = 640;
constexpr int plotGridPanelWidth = 800;
constexpr int plotGridPanelHeight = 500;

struct PanelGrid {
    int columns;
    int rows;
    int panelWidth;
    int panelHeight;
};
PanelGrid panelGrid(int panelCount);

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
// A size curve's name: its set and count of copies, "latency" for LAT.
std::string seriesLabel(Test test, InstructionSet set, int copies);

// What drawPicture returns (gnuplot_drawing.h); 1 also when the files hold
// no figure. keptFolder, when not empty, keeps the script and data files.
int plotResults(const std::vector<ResultsFile>& files, const std::string& outputPath, const std::string& keptFolder,
                std::string& message);

} // namespace host_tool
