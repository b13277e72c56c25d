// The charts of one row per case: intervals (a comparison) and strips (a
// fleet). Declared in svg_chart.h.
#include "host_tool/pages/svg_chart.h"

#include "host_tool/base/number_format.h"
#include "host_tool/pages/html_text.h"
#include "host_tool/pages/svg_axis.h"

#include <algorithm>
#include <cmath>

namespace host_tool {

namespace {

constexpr double rowsWidth = 960;
constexpr double labelWidth = 190; // the case's name, left of its row
constexpr double rowsRight = 24;

std::string svgRowsOpen(const std::string& title, double h)
{
    return "<svg class=\"chart rows\" viewBox=\"0 0 " + px(rowsWidth) + " " + px(h) + "\" role=\"img\" aria-label=\""
           + htmlEscaped(title) + "\"><title>" + htmlEscaped(title) + "</title>";
}

std::string vertical(const char* cssClass, double x, double y1, double y2)
{
    return std::string("<line class=\"") + cssClass + "\" x1=\"" + px(x) + "\" x2=\"" + px(x) + "\" y1=\"" + px(y1)
           + "\" y2=\"" + px(y2) + "\"/>";
}

std::string hover(const std::string& note)
{
    return note.empty() ? "" : "<title>" + htmlEscaped(note) + "</title>";
}

// A spread of points over a row's height that does not change between two
// reports of the same files: the golden ratio's fractions of the index.
double jitter(size_t index)
{
    const double fraction = std::fmod(static_cast<double>(index) * 0.6180339887, 1.0);
    return fraction - 0.5;
}

// The names of the marked points above the row: points closer than a few
// units share one label, and labels take the first of three heights where
// they clear the one before, so that neighbours do not print over each other.
std::string namesAbove(const std::vector<StripPoint>& marked, const Scale& x, double middle)
{
    struct Label {
        double at;
        std::string text;
        std::string cssClass; // the first point's
    };
    std::vector<const StripPoint*> named;
    for (const StripPoint& point : marked) {
        if (!point.name.empty()) {
            named.push_back(&point);
        }
    }
    std::sort(named.begin(), named.end(), [](const StripPoint* a, const StripPoint* b) { return a->x < b->x; });
    std::vector<Label> labels;
    double last = 0;
    for (const StripPoint* point : named) {
        const double at = x.at(point->x);
        if (!labels.empty() && at - last < 6) {
            labels.back().text += ", " + point->name;
        } else {
            labels.push_back({at, point->name, point->cssClass});
        }
        last = at;
    }
    constexpr double characterWidth = 6.2; // of the names' 10.5-unit bold type, about
    double laneEnd[3] = {-1e9, -1e9, -1e9};
    std::string svg;
    for (const Label& label : labels) {
        const double half = characterWidth * static_cast<double>(label.text.size()) / 2;
        const double centre = std::clamp(label.at, labelWidth + half, rowsWidth - half);
        int lane = 0;
        while (lane < 2 && laneEnd[lane] > centre - half) {
            ++lane;
        }
        laneEnd[lane] = centre + half + 4;
        svg += "<text class=\"name " + htmlEscaped(label.cssClass) + "\" x=\"" + px(centre) + "\" y=\"" + px(middle - 8 - 9.5 * lane)
               + "\" text-anchor=\"middle\">" + htmlEscaped(label.text) + "</text>";
    }
    return svg;
}

} // namespace

std::string svgIntervalChart(const IntervalChart& chart)
{
    if (chart.rows.empty()) {
        return "";
    }
    double low = 1;
    double high = 1;
    for (const ChartMark& mark : chart.marks) {
        low = std::min(low, mark.x);
        high = std::max(high, mark.x);
    }
    for (const IntervalRow& row : chart.rows) {
        for (const std::optional<double>& value : {row.value, row.low, row.high}) {
            if (value) {
                low = std::min(low, *value);
                high = std::max(high, *value);
            }
        }
    }
    const double pad = (high - low) * 0.08 + 0.005;
    const double rowHeight = 22;
    const double top = 22;
    const double plotBottom = top + rowHeight * static_cast<double>(chart.rows.size());
    const double h = plotBottom + 44;
    const Scale x{low - pad, high + pad, labelWidth, rowsWidth - rowsRight, false};
    std::string svg = svgRowsOpen(chart.title, h);
    // The values above the rows too: a long chart is read from its top.
    for (double tick : roundTicks(x.low, x.high, 8)) {
        for (double at : {top - 6, plotBottom + 16}) {
            svg += "<text class=\"tick\" x=\"" + px(x.at(tick)) + "\" y=\"" + px(at) + "\" text-anchor=\"middle\">"
                   + exactNumber(tick) + "</text>";
        }
        svg += vertical("grid", x.at(tick), top, plotBottom);
    }
    svg += "<text class=\"axis\" x=\"" + px((labelWidth + rowsWidth - rowsRight) / 2) + "\" y=\"" + px(h - 6)
           + "\" text-anchor=\"middle\">" + htmlEscaped(chart.xLabel) + "</text>";
    for (size_t i = 0; i < chart.marks.size(); ++i) {
        svg += vertical(i == 0 ? "one" : "mark", x.at(chart.marks[i].x), top, plotBottom) + "<text class=\"marklabel\" x=\""
               + px(x.at(chart.marks[i].x) + 3) + "\" y=\"" + px(plotBottom - 4) + "\">"
               + htmlEscaped(chart.marks[i].label) + "</text>";
    }
    for (size_t i = 0; i < chart.rows.size(); ++i) {
        const IntervalRow& row = chart.rows[i];
        const double y = top + rowHeight * (static_cast<double>(i) + 0.5);
        svg += "<g class=\"" + htmlEscaped(row.cssClass) + "\">" + hover(row.note) + "<text class=\"rowlabel\" x=\""
               + px(labelWidth - 8) + "\" y=\"" + px(y) + "\" text-anchor=\"end\" dominant-baseline=\"middle\">"
               + htmlEscaped(row.label) + "</text>";
        if (row.low && row.high) {
            svg += "<path class=\"interval\" d=\"M" + px(x.at(*row.low)) + " " + px(y) + "H" + px(x.at(*row.high))
                   + "M" + px(x.at(*row.low)) + " " + px(y - 5) + "v10M" + px(x.at(*row.high)) + " " + px(y - 5)
                   + "v10\"/>";
        }
        if (row.value) {
            svg += "<circle class=\"value\" cx=\"" + px(x.at(*row.value)) + "\" cy=\"" + px(y) + "\" r=\"5\"/>";
        } else {
            svg += "<text class=\"missing\" x=\"" + px(labelWidth + 4) + "\" y=\"" + px(y)
                   + "\" dominant-baseline=\"middle\">" + htmlEscaped(row.missing) + "</text>";
        }
        svg += "</g>";
    }
    return "<figure class=\"chart\">" + svg + "</svg></figure>\n";
}

std::string svgStripChart(const StripChart& chart)
{
    if (chart.rows.empty()) {
        return "";
    }
    const double rowHeight = 68;
    const double top = 6;
    const double h = top + rowHeight * static_cast<double>(chart.rows.size()) + 6;
    std::string svg = svgRowsOpen(chart.title, h);
    for (size_t r = 0; r < chart.rows.size(); ++r) {
        const StripRow& row = chart.rows[r];
        const double rowTop = top + rowHeight * static_cast<double>(r);
        const double middle = rowTop + 32;
        double low = row.centre.value_or(0);
        double high = low;
        for (double value : row.plain) {
            low = std::min(low, value);
            high = std::max(high, value);
        }
        for (const StripPoint& point : row.marked) {
            low = std::min(low, point.x);
            high = std::max(high, point.x);
        }
        if (row.limit) {
            low = std::min(low, *row.limit);
        }
        const double pad = (high - low) * 0.04 + std::max(1e-9, std::abs(high) * 0.01);
        const Scale x{low - pad, high + pad, labelWidth, rowsWidth - rowsRight, false};
        svg += "<text class=\"rowlabel\" x=\"" + px(labelWidth - 8) + "\" y=\"" + px(middle)
               + "\" text-anchor=\"end\" dominant-baseline=\"middle\">" + htmlEscaped(row.label)
               + "</text><text class=\"tick\" x=\"" + px(labelWidth - 8) + "\" y=\"" + px(middle + 15)
               + "\" text-anchor=\"end\">" + htmlEscaped(row.unit) + "</text>";
        svg += "<line class=\"frame\" x1=\"" + px(labelWidth) + "\" x2=\"" + px(rowsWidth - rowsRight) + "\" y1=\""
               + px(middle + 12) + "\" y2=\"" + px(middle + 12) + "\"/>";
        for (double tick : roundTicks(x.low, x.high, 6)) {
            svg += "<text class=\"tick\" x=\"" + px(x.at(tick)) + "\" y=\"" + px(middle + 24)
                   + "\" text-anchor=\"middle\">" + exactNumber(tick) + "</text>";
        }
        if (row.centre) {
            svg += vertical("one", x.at(*row.centre), middle - 14, middle + 12);
        }
        if (row.limit) {
            svg += vertical("mark", x.at(*row.limit), middle - 14, middle + 12);
        }
        // Every machine not marked as a dot of one path: a zero-length
        // segment with round caps, so that 500 machines stay small.
        std::string dots;
        for (size_t i = 0; i < row.plain.size(); ++i) {
            dots += "M" + px(x.at(row.plain[i])) + " " + px(middle + 16 * jitter(i)) + "h0";
        }
        if (!dots.empty()) {
            svg += "<path class=\"dots\" d=\"" + dots + "\"/>";
        }
        for (const StripPoint& point : row.marked) {
            svg += "<g class=\"" + htmlEscaped(point.cssClass) + "\">" + hover(point.note) + "<circle cx=\""
                   + px(x.at(point.x)) + "\" cy=\"" + px(middle) + "\" r=\"4.5\"/></g>";
        }
        svg += namesAbove(row.marked, x, middle);
    }
    return "<figure class=\"chart\">" + svg + "</svg></figure>\n";
}

} // namespace host_tool
