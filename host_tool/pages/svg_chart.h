#pragma once
// Charts as inline SVG for the HTML report: figures against a size or a
// count, bars, intervals per row and strips of many points per row. Every
// chart is a <figure> holding the <svg> and its key as HTML, and draws with
// no script and no file beside it. Every text given is escaped here.
#include <optional>
#include <string>
#include <vector>

namespace host_tool {

// A series' colour by its index, from a palette that prints apart in grey.
const char* seriesColour(size_t index);

struct ChartPoint {
    double x = 0;
    double y = 0;                // the median
    std::optional<double> low;  // the error bar, min to max
    std::optional<double> high;
    std::string note;            // shown on hover: the case and its figures
};

struct ChartSeries {
    std::string name;
    size_t colour = 0;
    bool dashed = false; // an ideal line
    std::vector<ChartPoint> points;
};

// A dashed vertical line with its label: a cache size.
struct ChartMark {
    double x = 0;
    std::string label;
};

struct ChartTick {
    double x = 0;
    std::string label;
};

struct LineChart {
    std::string title; // for readers of the page without sight
    std::string xLabel;
    std::string yLabel;
    bool logX = false;
    bool logY = false; // for figures that span decades, as latencies do
    std::vector<ChartTick> xTicks; // the x axis's labels
    std::vector<ChartMark> marks;
    std::vector<ChartSeries> series;
};

// The y axis starts at 0, as figures are compared by their ratio, or is
// logarithmic (logY) where they span decades.
std::string svgLineChart(const LineChart& chart);

struct Bar {
    std::string label;
    size_t colour = 0;
    ChartPoint value; // x unused
};

struct BarChart {
    std::string title;
    std::string yLabel;
    std::vector<Bar> bars;
};

std::string svgBarChart(const BarChart& chart);

// One row per case: a value with its interval, coloured by the row's class.
struct IntervalRow {
    std::string label;
    std::string cssClass;
    std::optional<double> value;
    std::optional<double> low;
    std::optional<double> high;
    std::string missing; // said in place of the value where there is none
    std::string note;    // shown on hover
};

struct IntervalChart {
    std::string title;
    std::string xLabel;
    std::vector<ChartMark> marks; // solid: the first; dashed: the rest
    std::vector<IntervalRow> rows;
};

std::string svgIntervalChart(const IntervalChart& chart);

// One row per case: every machine a point on the row's own axis; the marked
// ones drawn in their class, named beside the point and on hover.
struct StripPoint {
    double x = 0;
    std::string name; // "" for a point shown unnamed
    std::string cssClass;
    std::string note;
};

struct StripRow {
    std::string label; // the case
    std::string unit;
    std::optional<double> centre; // a solid line: the fleet's median
    std::optional<double> limit;  // a dashed line: the threshold
    std::vector<double> plain;    // the machines not marked
    std::vector<StripPoint> marked;
};

struct StripChart {
    std::string title;
    std::vector<StripRow> rows;
};

std::string svgStripChart(const StripChart& chart);

} // namespace host_tool
