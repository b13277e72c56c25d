#include "host_tool/pages/report_sweep.h"

#include "host_tool/base/number_format.h"
#include "host_tool/pages/html_text.h"
#include "host_tool/pictures/plot.h"
#include "host_tool/pages/report_machine.h"
#include "host_tool/pages/svg_axis.h"
#include "host_tool/pages/svg_chart.h"

#include <algorithm>

namespace host_tool {

namespace {

std::vector<int> copyCounts(const ResultsFile& file, Test test)
{
    std::vector<int> counts;
    for (const CaseSummary& summary : file.cases) {
        if (summary.spec.test == test && std::find(counts.begin(), counts.end(), summary.spec.copies) == counts.end()) {
            counts.push_back(summary.spec.copies);
        }
    }
    std::sort(counts.begin(), counts.end());
    return counts;
}

// What a point says on hover: its case and figures with their unit.
std::string figureNote(const CaseSummary& summary)
{
    const std::string unit = std::string(" ") + unitName(summary.spec.test);
    return caseName(summary.spec) + ": median " + figureText(summary.median) + unit + ", min " + figureText(summary.min)
           + ", max " + figureText(summary.max) + " (" + std::to_string(summary.figures.size()) + " runs)";
}

ChartPoint pointOf(double x, const CaseSummary& summary)
{
    return {x, *summary.median, summary.min, summary.max, figureNote(summary)};
}

std::string sizeChart(const ResultsFile& file, Test test)
{
    LineChart chart;
    chart.title = panelTitle(test);
    chart.xLabel = "working-set size (log2 axis); dashed lines: the caches the system reports";
    chart.yLabel = axisLabel(test);
    chart.logX = true;
    // Latencies span three decades from the first-level cache to memory:
    // on an axis from 0 every cache's step would lie flat on the floor.
    chart.logY = test == Test::Lat;
    if (chart.logY) {
        chart.yLabel += " (log10 axis)";
    }
    for (int size : sizeTable(test)) {
        chart.xTicks.push_back({static_cast<double>(size), sizeLabel(size)});
    }
    for (const CacheMark& mark : cacheMarks({file})) {
        chart.marks.push_back({static_cast<double>(mark.kb), mark.label});
    }
    for (InstructionSet set : allSets()) {
        for (int count : copyCounts(file, test)) {
            ChartSeries series{seriesLabel(test, set, count), chart.series.size(), false, {}};
            for (const CaseSummary& summary : file.cases) {
                // Loaded LAT cases have a chart of their own.
                if (summary.spec.test == test && summary.spec.set == set && summary.spec.copies == count
                    && summary.spec.load == 0 && summary.median) {
                    series.points.push_back(pointOf(summary.spec.sizeKb, summary));
                }
            }
            std::sort(series.points.begin(), series.points.end(),
                      [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
            if (!series.points.empty()) {
                chart.series.push_back(series);
            }
        }
    }
    return svgLineChart(chart);
}

std::string cpuChart(const ResultsFile& file)
{
    BarChart chart;
    chart.title = panelTitle(Test::Cpu);
    chart.yLabel = axisLabel(Test::Cpu);
    for (const CaseSummary& summary : file.cases) {
        if (summary.spec.test == Test::Cpu && summary.median) {
            chart.bars.push_back({setLabel(summary.spec.set) + copiesSuffix(summary.spec.copies),
                                  static_cast<size_t>(summary.spec.set), pointOf(0, summary)});
        }
    }
    return svgBarChart(chart);
}

// Per test, each case's aggregate against the count of copies beside its
// ideal line, dashed in its colour.
std::string scalingCharts(const ResultsFile& file)
{
    std::string html;
    const std::vector<ScalingCurve> curves = scalingCurves({file}, {file.path});
    for (Test test : allTests()) {
        LineChart chart;
        chart.title = std::string(testWord(test)) + " scaling: the sum of the copies' figures against the count of copies";
        chart.xLabel = "copies at once, one per core; dashed: the ideal line, k x one copy's median";
        chart.yLabel = "aggregate " + std::string(axisLabel(test));
        int most = 1;
        for (const ScalingCurve& curve : curves) {
            if (curve.test != test) {
                continue;
            }
            ChartSeries measured{curve.title, chart.series.size() / 2, false, {}};
            ChartSeries ideal{curve.title + " ideal", measured.colour, true, {}};
            for (const ScalingPoint& point : curve.points) {
                measured.points.push_back({static_cast<double>(point.copies), point.median, point.min, point.max,
                                           curve.title + " x" + std::to_string(point.copies) + ": median "
                                               + figureText(point.median) + " " + unitName(test)});
                if (curve.single) {
                    ideal.points.push_back({static_cast<double>(point.copies), point.copies * *curve.single, {}, {}, ""});
                }
                most = std::max(most, point.copies);
            }
            chart.series.push_back(measured);
            if (!ideal.points.empty()) {
                chart.series.push_back(ideal);
            }
        }
        for (int k = 1; k <= most; ++k) {
            chart.xTicks.push_back({static_cast<double>(k), std::to_string(k)});
        }
        if (!chart.series.empty()) {
            html += "<h3>" + htmlEscaped(std::string(testWord(test))) + "</h3>\n" + svgLineChart(chart);
        }
    }
    return html;
}

// The bandwidth-latency curve: per LAT size, the probe's median against
// its loaders' summed bandwidth, one point a count of loaders (0 for the
// probe alone).
std::string loadChart(const ResultsFile& file)
{
    LineChart chart;
    chart.title = "LAT under load: latency against the loaders' total bandwidth";
    chart.xLabel = "the loaders' bandwidth, MB/s (the sum of their AV figures); a point per count of loaders";
    chart.yLabel = axisLabel(Test::Lat);
    double most = 0;
    bool loaded = false;
    for (int size : sizeTable(Test::Lat)) {
        ChartSeries series{"LAT " + sizeLabel(size), chart.series.size(), false, {}};
        for (const CaseSummary& summary : file.cases) {
            const CaseSpec& spec = summary.spec;
            if (spec.test != Test::Lat || spec.sizeKb != size || !summary.median
                || (spec.load > 0 && !summary.loadMedianMbs)) {
                continue;
            }
            const double bandwidth = spec.load > 0 ? *summary.loadMedianMbs : 0.0;
            loaded = loaded || spec.load > 0;
            most = std::max(most, bandwidth);
            series.points.push_back({bandwidth, *summary.median, summary.min, summary.max,
                                     caseName(spec) + ": median " + figureText(summary.median) + " ps beside "
                                         + figureText(bandwidth) + " MB/s of " + std::to_string(spec.load)
                                         + " loaders"});
        }
        std::sort(series.points.begin(), series.points.end(),
                  [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
        if (series.points.size() > 1) {
            chart.series.push_back(series);
        }
    }
    if (!loaded || chart.series.empty()) {
        return "";
    }
    for (double x : roundTicks(0, most, 4)) {
        chart.xTicks.push_back({x, figureText(x)});
    }
    return svgLineChart(chart);
}

bool severalCopyCounts(const ResultsFile& file)
{
    return std::any_of(file.cases.begin(), file.cases.end(), [](const CaseSummary& c) { return c.spec.copies > 1; });
}

std::string cvText(const std::optional<double>& cv)
{
    return cv ? fixed(*cv * 100.0, 1) : "-";
}

} // namespace

std::string casesTableHtml(const ResultsFile& file)
{
    const bool copies = severalCopyCounts(file);
    std::string html = "<table class=\"cases\">\n<thead><tr><th>case</th><th>unit</th><th class=\"n\">runs</th>"
                       "<th class=\"n\">median</th><th class=\"n\">min</th><th class=\"n\">max</th>"
                       "<th class=\"n\">CV %</th><th class=\"n\">outliers</th><th class=\"n\">ERR lines</th>"
                       + std::string(copies ? "<th class=\"n\">efficiency</th>" : "")
                       + "<th>status</th></tr></thead>\n<tbody>\n";
    for (const CaseSummary& summary : file.cases) {
        html += "<tr class=\"case status-" + std::string(summary.failed ? "failed" : "ok") + "\" data-case=\""
                + htmlEscaped(caseName(summary.spec)) + "\"><td>" + htmlEscaped(caseName(summary.spec)) + "</td><td>"
                + unitName(summary.spec.test) + "</td><td class=\"n\">" + std::to_string(summary.figures.size()) + "/"
                + std::to_string(summary.runs) + "</td><td class=\"n\">" + figureText(summary.median)
                + "</td><td class=\"n\">" + figureText(summary.min) + "</td><td class=\"n\">" + figureText(summary.max)
                + "</td><td class=\"n\">" + cvText(summary.cv) + "</td><td class=\"n\">"
                + std::to_string(summary.outliers) + "</td><td class=\"n\">" + std::to_string(summary.errCount)
                + "</td>" + (copies ? "<td class=\"n\">" + fixedOrDash(summary.efficiency, 3) + "</td>" : "")
                + "<td class=\"why\"><span class=\"badge\">" + (summary.failed ? "failed" : "ok") + "</span>";
        for (const std::string& failure : summary.failures) {
            html += "<div>" + htmlEscaped(failure) + "</div>";
        }
        html += "</td></tr>\n";
    }
    return html + "</tbody>\n</table>\n";
}

std::vector<ReportSection> sweepSections(const ResultsFile& file)
{
    int failed = 0;
    int withFigure = 0;
    for (const CaseSummary& summary : file.cases) {
        failed += summary.failed ? 1 : 0;
        withFigure += summary.median ? 1 : 0;
    }
    const std::string summary = "<div class=\"summary\"><div><b>" + std::to_string(file.cases.size())
                                + "</b> cases</div><div><b>" + std::to_string(withFigure)
                                + "</b> with a figure</div><div><b" + (failed > 0 ? " class=\"low\"" : "") + ">"
                                + std::to_string(failed) + "</b> failed</div><div><a href=\"#noise\">"
                                + warningsSummaryHtml(file) + "</a></div></div>\n";
    std::vector<ReportSection> sections = {{"summary", "", summary}};
    std::string charts;
    for (Test test : {Test::Cache, Test::Ram, Test::Lat}) {
        const std::string chart = sizeChart(file, test);
        if (!chart.empty()) {
            charts += "<h3>" + htmlEscaped(panelTitle(test)) + "</h3>\n" + chart;
        }
    }
    const std::string cpu = cpuChart(file);
    if (!cpu.empty()) {
        charts += "<h3>" + htmlEscaped(panelTitle(Test::Cpu)) + "</h3>\n" + cpu;
    }
    if (!charts.empty()) {
        sections.push_back({"figures", "Figures: median with min-max error bars", charts});
    }
    const std::string load = loadChart(file);
    if (!load.empty()) {
        sections.push_back({"load", "Latency under load", load});
    }
    const std::string scaling = scalingCharts(file);
    if (!scaling.empty()) {
        sections.push_back({"scaling", "Scaling with copies", scaling});
    }
    sections.push_back({"noise", "Noise warnings", warningsHtml(file)});
    sections.push_back({"cases", "Cases", "<p>Median, min and max of the runs' final figures; CV: sample standard "
                                          "deviation (n - 1) over the mean; outliers: runs outside Tukey's fences; "
                                          "ERR lines: results the module found wrong.</p>\n"
                                              + casesTableHtml(file)});
    sections.push_back({"machine", "Machine", fingerprintHtml(file)});
    return sections;
}

} // namespace host_tool
