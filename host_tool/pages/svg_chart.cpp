#include "host_tool/pages/svg_chart.h"

#include "host_tool/base/number_format.h"
#include "host_tool/pages/html_text.h"
#include "host_tool/pages/svg_axis.h"

#include <algorithm>
#include <limits>

namespace host_tool {

namespace {

// The drawing's size in its own units; the page scales it to its width.
constexpr double width = 960;
constexpr double height = 360;
constexpr double left = 78;
constexpr double right = 16;
constexpr double top = 14;
constexpr double bottom = 48;

std::string svgOpen(const std::string& title, double h)
{
    return "<svg class=\"chart\" viewBox=\"0 0 " + px(width) + " " + px(h) + "\" role=\"img\" aria-label=\""
           + htmlEscaped(title) + "\"><title>" + htmlEscaped(title) + "</title>";
}

std::string keyHtml(const std::vector<ChartSeries>& series)
{
    std::string key = "<figcaption class=\"key\">";
    for (const ChartSeries& entry : series) {
        key += std::string("<span><i style=\"border-color:") + seriesColour(entry.colour) + "\""
               + (entry.dashed ? " class=\"dashed\"" : "") + "></i>" + htmlEscaped(entry.name) + "</span> ";
    }
    return key + "</figcaption>";
}

// The y axis, from 0 or logarithmic: grid lines, their values and the
// axis's label.
std::string yAxis(const Scale& y, const std::string& label)
{
    std::string svg;
    for (double tick : y.log2 ? decadeTicks(y.low, y.high) : roundTicks(0, y.high, 5)) {
        const std::string at = px(y.at(tick));
        svg += "<line class=\"grid\" x1=\"" + px(left) + "\" x2=\"" + px(width - right) + "\" y1=\"" + at + "\" y2=\""
               + at + "\"/><text class=\"tick\" x=\"" + px(left - 6) + "\" y=\"" + at
               + "\" text-anchor=\"end\" dominant-baseline=\"middle\">" + exactNumber(tick) + "</text>";
    }
    svg += "<text class=\"axis\" transform=\"translate(14 " + px((top + height - bottom) / 2)
           + ") rotate(-90)\" text-anchor=\"middle\">" + htmlEscaped(label) + "</text>";
    return svg;
}

std::string errorBar(double x, const Scale& y, const ChartPoint& point, const char* colour)
{
    if (!point.low || !point.high || *point.low == *point.high) {
        return "";
    }
    const std::string ends[] = {px(y.at(*point.low)), px(y.at(*point.high))};
    std::string svg = "<path stroke=\"" + std::string(colour) + "\" d=\"M" + px(x) + " " + ends[0] + "V" + ends[1];
    for (const std::string& end : ends) {
        svg += "M" + px(x - 4) + " " + end + "h8";
    }
    return svg + "\"/>";
}

std::string pointNote(const ChartPoint& point)
{
    return point.note.empty() ? "" : "<title>" + htmlEscaped(point.note) + "</title>";
}

double lowestOf(const std::vector<ChartPoint>& points, double start)
{
    for (const ChartPoint& point : points) {
        start = std::min({start, point.y, point.low.value_or(point.y)});
    }
    return start;
}

double highestOf(const std::vector<ChartPoint>& points, double start)
{
    for (const ChartPoint& point : points) {
        start = std::max({start, point.y, point.high.value_or(point.y)});
    }
    return start;
}

} // namespace

const char* seriesColour(size_t index)
{
    static const char* const palette[] = {"#1f5fa8", "#d9661a", "#2e8b3a", "#8e3fa0",
                                          "#b8860b", "#0f8c8c", "#c2185b", "#5d4037"};
    return palette[index % (sizeof palette / sizeof palette[0])];
}

std::string svgLineChart(const LineChart& chart)
{
    double xLow = 0;
    double xHigh = 0;
    double yLow = std::numeric_limits<double>::infinity();
    double yHigh = 0;
    bool any = false;
    for (const ChartSeries& series : chart.series) {
        for (const ChartPoint& point : series.points) {
            xLow = any ? std::min(xLow, point.x) : point.x;
            xHigh = any ? std::max(xHigh, point.x) : point.x;
            any = true;
        }
        yLow = lowestOf(series.points, yLow);
        yHigh = highestOf(series.points, yHigh);
    }
    if (!any) {
        return "";
    }
    // Room on either side of the first and last point: half a step on a
    // log2 axis, half a count on a linear one.
    Scale x{chart.logX ? xLow / 1.5 : xLow - 0.5, chart.logX ? xHigh * 1.5 : xHigh + 0.5, left, width - right,
            chart.logX};
    // A logarithmic axis needs figures above 0; one from 0 serves otherwise.
    const Scale y = chart.logY && yLow > 0
                        ? Scale{decadeBelow(yLow), decadeAbove(yHigh), height - bottom, top, true}
                        : Scale{0, roundedUp(yHigh), height - bottom, top, false};
    std::string svg = svgOpen(chart.title, height) + yAxis(y, chart.yLabel);
    for (const ChartTick& tick : chart.xTicks) {
        if (tick.x >= x.low && tick.x <= x.high) {
            svg += "<text class=\"tick\" x=\"" + px(x.at(tick.x)) + "\" y=\"" + px(height - bottom + 16)
                   + "\" text-anchor=\"middle\">" + htmlEscaped(tick.label) + "</text>";
        }
    }
    svg += "<text class=\"axis\" x=\"" + px((left + width - right) / 2) + "\" y=\"" + px(height - 8)
           + "\" text-anchor=\"middle\">" + htmlEscaped(chart.xLabel) + "</text>";
    for (const ChartMark& mark : chart.marks) {
        if (mark.x < x.low || mark.x > x.high) {
            continue;
        }
        const std::string at = px(x.at(mark.x));
        svg += "<line class=\"mark\" x1=\"" + at + "\" x2=\"" + at + "\" y1=\"" + px(top) + "\" y2=\""
               + px(height - bottom) + "\"/><text class=\"marklabel\" transform=\"translate(" + px(x.at(mark.x) - 4)
               + " " + px(top + 4) + ") rotate(-90)\" text-anchor=\"end\">" + htmlEscaped(mark.label) + "</text>";
    }
    svg += "<line class=\"frame\" x1=\"" + px(left) + "\" x2=\"" + px(width - right) + "\" y1=\"" + px(height - bottom)
           + "\" y2=\"" + px(height - bottom) + "\"/>";
    for (const ChartSeries& series : chart.series) {
        const char* colour = seriesColour(series.colour);
        std::string line;
        for (const ChartPoint& point : series.points) {
            line += (line.empty() ? "M" : "L") + px(x.at(point.x)) + " " + px(y.at(point.y));
        }
        svg += "<path class=\"series\" fill=\"none\" stroke=\"" + std::string(colour) + "\""
               + (series.dashed ? " stroke-dasharray=\"6 4\"" : "") + " d=\"" + line + "\"/>";
        if (series.dashed) {
            continue;
        }
        for (const ChartPoint& point : series.points) {
            svg += errorBar(x.at(point.x), y, point, colour) + "<circle cx=\"" + px(x.at(point.x)) + "\" cy=\""
                   + px(y.at(point.y)) + "\" r=\"3.5\" fill=\"" + colour + "\">" + pointNote(point) + "</circle>";
        }
    }
    return "<figure class=\"chart\">" + svg + "</svg>" + keyHtml(chart.series) + "</figure>\n";
}

std::string svgBarChart(const BarChart& chart)
{
    if (chart.bars.empty()) {
        return "";
    }
    double yHigh = 0;
    for (const Bar& bar : chart.bars) {
        yHigh = highestOf({bar.value}, yHigh);
    }
    const double h = 260;
    const double plotBottom = h - bottom + 20;
    const Scale y{0, roundedUp(yHigh), plotBottom, top, false};
    std::string svg = svgOpen(chart.title, h);
    for (double tick : roundTicks(0, y.high, 4)) {
        const std::string at = px(y.at(tick));
        svg += "<line class=\"grid\" x1=\"" + px(left) + "\" x2=\"" + px(width - right) + "\" y1=\"" + at + "\" y2=\""
               + at + "\"/><text class=\"tick\" x=\"" + px(left - 6) + "\" y=\"" + at
               + "\" text-anchor=\"end\" dominant-baseline=\"middle\">" + exactNumber(tick) + "</text>";
    }
    svg += "<text class=\"axis\" transform=\"translate(14 " + px((top + plotBottom) / 2)
           + ") rotate(-90)\" text-anchor=\"middle\">" + htmlEscaped(chart.yLabel) + "</text>";
    // Bars no wider than 90 units, centred in their slots.
    const double slot = (width - right - left) / static_cast<double>(chart.bars.size());
    const double barWidth = std::min(90.0, slot * 0.6);
    for (size_t i = 0; i < chart.bars.size(); ++i) {
        const Bar& bar = chart.bars[i];
        const double centre = left + slot * (static_cast<double>(i) + 0.5);
        const char* colour = seriesColour(bar.colour);
        svg += "<rect x=\"" + px(centre - barWidth / 2) + "\" y=\"" + px(y.at(bar.value.y)) + "\" width=\""
               + px(barWidth) + "\" height=\"" + px(y.at(0) - y.at(bar.value.y)) + "\" fill=\"" + colour
               + "\" fill-opacity=\"0.75\">" + pointNote(bar.value) + "</rect>"
               + errorBar(centre, y, bar.value, "#222") + "<text class=\"tick\" x=\"" + px(centre) + "\" y=\""
               + px(plotBottom + 16) + "\" text-anchor=\"middle\">" + htmlEscaped(bar.label) + "</text>";
    }
    svg += "<line class=\"frame\" x1=\"" + px(left) + "\" x2=\"" + px(width - right) + "\" y1=\"" + px(plotBottom)
           + "\" y2=\"" + px(plotBottom) + "\"/>";
    return "<figure class=\"chart\">" + svg + "</svg></figure>\n";
}

} // namespace host_tool
