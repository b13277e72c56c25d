#include "host_tool/pictures/plot.h"

#include "host_tool/base/number_format.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace host_tool {

namespace {

// Every panel starts afresh and reads tab-separated data.
const char* const panelStart = "reset\nset datafile separator tab\n";

// What names a file's curves: its name without folder and extension, or the
// whole path when two files share that name; "(not finished)" after it when
// its sweep did not reach its end.
std::vector<std::string> fileNames(const std::vector<ResultsFile>& files)
{
    std::vector<std::string> names;
    for (const ResultsFile& file : files) {
        names.push_back(fs::path(file.path).stem().string());
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (std::count(names.begin(), names.end(), names[i]) > 1) {
            for (size_t j = 0; j < files.size(); ++j) {
                names[j] = files[j].path;
            }
            break;
        }
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (!unfinishedSweep(files[i]).empty()) {
            names[i] += " (not finished)";
        }
    }
    return names;
}

} // namespace

std::vector<CacheMark> cacheMarks(const std::vector<ResultsFile>& files)
{
    std::vector<CacheMark> marks;
    for (const ResultsFile& file : files) {
        for (const CacheLevel& cache : file.caches) {
            if (cache.type == "Instruction" || cache.kb <= 0 || cache.kb > 1 << 30) {
                continue;
            }
            const std::string name = "L" + std::to_string(cache.level) + (cache.type == "Data" ? "d" : "");
            const CacheMark mark{name + " " + sizeLabel(static_cast<int>(cache.kb)), cache.kb};
            const bool known = std::any_of(marks.begin(), marks.end(), [&](const CacheMark& m) {
                return m.label == mark.label;
            });
            if (!known) {
                marks.push_back(mark);
            }
        }
    }
    return marks;
}

const char* panelTitle(Test test)
{
    switch (test) {
    case Test::Cpu: return "CPU: floating-point throughput on operands in registers";
    case Test::Cache: return "CACHE: floating-point throughput with operands read from a block of this size";
    case Test::Ram: return "RAM: memory bandwidth over a buffer of this size";
    case Test::Lat: return "LAT: load-to-use latency of a random chain through a buffer of this size (lower is better)";
    }
    return "";
}

const char* axisLabel(Test test)
{
    return test == Test::Lat   ? "AVNS, ps a load"
           : test == Test::Ram ? "AV, MB/s (10^6 bytes per second)"
                               : "MF, MFLOP/s";
}

std::string copiesSuffix(int copies)
{
    return copies > 1 ? " x" + std::to_string(copies) : std::string();
}

std::string seriesLabel(Test test, InstructionSet set, int copies)
{
    return (test == Test::Lat ? "latency" : setLabel(set)) + copiesSuffix(copies);
}

namespace {

// The counts of copies the files' cases of a test ran with, ascending.
std::vector<int> copyCountsOf(Test test, const std::vector<ResultsFile>& files)
{
    std::vector<int> counts;
    for (const ResultsFile& file : files) {
        for (const CaseSummary& summary : file.cases) {
            if (summary.spec.test == test
                && std::find(counts.begin(), counts.end(), summary.spec.copies) == counts.end()) {
                counts.push_back(summary.spec.copies);
            }
        }
    }
    std::sort(counts.begin(), counts.end());
    return counts;
}

// Bars per instruction set, one per file. Adds nothing when no file has a
// CPU figure.
void cpuPanel(const std::vector<ResultsFile>& files, const std::vector<std::string>& names, GnuplotDrawing& drawing)
{
    // Only the files with CPU figures: gnuplot refuses a bar series
    // without a valid point.
    std::vector<size_t> withFigures;
    for (size_t f = 0; f < files.size(); ++f) {
        for (const CaseSummary& summary : files[f].cases) {
            if (summary.spec.test == Test::Cpu && summary.median) {
                withFigures.push_back(f);
                break;
            }
        }
    }
    if (withFigures.empty()) {
        return;
    }
    std::string data = "# set";
    for (size_t f : withFigures) {
        data += "\t" + dataField(names[f]) + ": median\tmin\tmax";
    }
    data += "\n";
    for (InstructionSet set : allSets()) {
        for (int count : copyCountsOf(Test::Cpu, files)) {
            std::string row = setLabel(set) + copiesSuffix(count);
            bool rowHasFigure = false;
            for (size_t f : withFigures) {
                const CaseSummary* found = nullptr;
                for (const CaseSummary& summary : files[f].cases) {
                    if (summary.spec.test == Test::Cpu && summary.spec.set == set && summary.spec.copies == count
                        && summary.median) {
                        found = &summary;
                    }
                }
                row += found ? "\t" + exactNumber(*found->median) + "\t" + exactNumber(*found->min) + "\t"
                                   + exactNumber(*found->max)
                             : "\tNaN\tNaN\tNaN";
                rowHasFigure = rowHasFigure || found != nullptr;
            }
            if (rowHasFigure) {
                data += row + "\n";
            }
        }
    }
    drawing.dataFiles.push_back({"cpu.dat", data});
    std::string& script = drawing.body;
    script += std::string(panelStart) + "set title " + gnuplotQuoted(panelTitle(Test::Cpu)) + "\nset ylabel "
              + gnuplotQuoted(axisLabel(Test::Cpu))
              + "\nset style data histograms\nset style histogram errorbars gap 2 lw 1\n"
                "set style fill solid 0.6 border -1\nset yrange [0:*]\nset grid ytics\nset key top left\nplot ";
    for (size_t i = 0; i < withFigures.size(); ++i) {
        const size_t column = 2 + 3 * i;
        script += (i == 0 ? "'cpu.dat'" : ", ''") + std::string(" using ") + std::to_string(column) + ":"
                  + std::to_string(column + 1) + ":" + std::to_string(column + 2) + (i == 0 ? ":xtic(1)" : "")
                  + " title " + gnuplotQuoted(names[withFigures[i]]);
    }
    script += "\n";
}

// The aggregate against the count of copies, one curve per case of the
// test that ran with several, each beside its ideal line (dashed, in its
// colour). Adds nothing when no such case did.
void scalingPanel(Test test, const std::vector<ResultsFile>& files, const std::vector<std::string>& names,
                  GnuplotDrawing& drawing)
{
    std::vector<ScalingCurve> curves;
    for (const ScalingCurve& curve : scalingCurves(files, names)) {
        if (curve.test == test) {
            curves.push_back(curve);
        }
    }
    if (curves.empty()) {
        return;
    }
    std::string plots;
    int most = 1;
    for (size_t i = 0; i < curves.size(); ++i) {
        std::string data = "# " + dataField(curves[i].title) + "\n# copies\tmedian\tmin\tmax\tideal\n";
        for (const ScalingPoint& point : curves[i].points) {
            data += std::to_string(point.copies) + "\t" + exactNumber(point.median) + "\t" + exactNumber(point.min)
                    + "\t" + exactNumber(point.max) + "\t"
                    + (curves[i].single ? exactNumber(point.copies * *curves[i].single) : "NaN") + "\n";
            most = std::max(most, point.copies);
        }
        const std::string dataName = std::string("scaling-") + testWord(test) + "-" + std::to_string(i) + ".dat";
        drawing.dataFiles.push_back({dataName, data});
        const std::string colour = " linecolor " + std::to_string(i + 1);
        plots += (plots.empty() ? "" : ", ") + gnuplotQuoted(dataName) + " using 1:2:3:4 with yerrorlines lw 2 pt 7 ps 0.6"
                 + colour + " title " + gnuplotQuoted(curves[i].title);
        if (curves[i].single) {
            // Unnamed: the panel's title says what a dashed line is.
            plots += ", " + gnuplotQuoted(dataName) + " using 1:5 with lines dashtype 2" + colour + " notitle";
        }
    }
    drawing.body += std::string(panelStart) + "set title "
                    + gnuplotQuoted(std::string(testWord(test)) + " scaling: the copies' figures added, against the "
                                    "count of copies; dashed: k x one copy's")
                    + "\nset ylabel " + gnuplotQuoted("aggregate " + std::string(axisLabel(test)))
                    + "\nset xlabel 'copies at once, one per core'\nset xrange [0.5:" + exactNumber(most + 0.5)
                    + "]\nset xtics 1\nset yrange [0:*]\nset grid\n"
                    // Beyond a few curves the key would cover them.
                    + (curves.size() > 6 ? "set key outside right top\n" : "set key top left\n") + "plot " + plots
                    + "\n";
}

// One curve per file, instruction set and count of copies. Adds nothing when
// no file has a figure of the test.
void sizePanel(Test test, const std::vector<ResultsFile>& files, const std::vector<std::string>& names,
               GnuplotDrawing& drawing)
{
    std::string plots;
    int smallest = 0;
    int largest = 0;
    const std::vector<int> counts = copyCountsOf(test, files);
    for (size_t f = 0; f < files.size(); ++f) {
        for (InstructionSet set : allSets()) {
            for (int count : counts) {
                std::string data;
                for (const CaseSummary& summary : files[f].cases) {
                    if (summary.spec.test != test || summary.spec.set != set || summary.spec.copies != count
                        || summary.spec.load > 0 || !summary.median) {
                        continue;
                    }
                    const int size = summary.spec.sizeKb;
                    data += std::to_string(size) + "\t" + exactNumber(*summary.median) + "\t"
                            + exactNumber(*summary.min) + "\t" + exactNumber(*summary.max) + "\n";
                    smallest = smallest == 0 ? size : std::min(smallest, size);
                    largest = std::max(largest, size);
                }
                if (data.empty()) {
                    continue;
                }
                const std::string label = seriesLabel(test, set, count);
                const std::string title = files.size() == 1 ? label : label + " " + names[f];
                const std::string dataName = std::string(testWord(test)) + "-" + std::to_string(f) + "-" + setWord(set)
                                             + "-" + std::to_string(count) + ".dat";
                drawing.dataFiles.push_back(
                    {dataName, "# " + dataField(title) + "\n# size in KB\tmedian\tmin\tmax\n" + data});
                plots += (plots.empty() ? "" : ", ") + gnuplotQuoted(dataName)
                         + " using 1:2:3:4 with yerrorlines lw 2 pt 7 ps 0.6 title " + gnuplotQuoted(title);
            }
        }
    }
    if (plots.empty()) {
        return;
    }
    const double low = smallest / 1.5;
    const double high = largest * 1.5;
    std::vector<int> sizes;
    for (int size : sizeTable(test)) {
        if (size >= smallest && size <= largest) {
            sizes.push_back(size);
        }
    }
    // Beyond ten sizes every other tic goes unlabelled (4K, 16K, 64K...):
    // the labels would run into each other.
    std::string tics;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::string label = sizes.size() > 10 && i % 2 == 1 ? "" : sizeLabel(sizes[i]);
        tics += (tics.empty() ? "" : ", ") + gnuplotQuoted(label) + " " + std::to_string(sizes[i]);
    }
    std::string& script = drawing.body;
    script += std::string(panelStart) + "set title " + gnuplotQuoted(panelTitle(test)) + "\nset ylabel "
              + gnuplotQuoted(axisLabel(test))
              + "\nset xlabel 'working-set size (log2 axis)'\nset logscale x 2\nset xrange [" + exactNumber(low) + ":"
              + exactNumber(high) + "]\nset xtics (" + tics + ")\nset yrange [0:*]\nset grid\nset key top right\n";
    int arrow = 1;
    for (const CacheMark& mark : cacheMarks(files)) {
        if (mark.kb < low || mark.kb > high) {
            continue;
        }
        const std::string at = std::to_string(mark.kb);
        script += "set arrow " + std::to_string(arrow) + " from " + at + ", graph 0 to " + at
                  + ", graph 1 nohead dashtype 2 linecolor rgb '#707070'\n";
        script += "set label " + std::to_string(arrow) + " " + gnuplotQuoted(mark.label) + " at " + at
                  + ", graph 0.03 rotate by 90 offset -0.8,0 textcolor rgb '#505050'\n";
        ++arrow;
    }
    script += "plot " + plots + "\n";
}

} // namespace

std::vector<ScalingCurve> scalingCurves(const std::vector<ResultsFile>& files, const std::vector<std::string>& names)
{
    std::vector<ScalingCurve> curves;
    for (size_t f = 0; f < files.size(); ++f) {
        std::vector<CaseSpec> done;
        for (const CaseSummary& first : files[f].cases) {
            CaseSpec single = first.spec;
            single.copies = 1;
            if (std::any_of(done.begin(), done.end(), [&](const CaseSpec& spec) { return sameCase(spec, single); })) {
                continue;
            }
            done.push_back(single);
            ScalingCurve curve;
            curve.test = single.test;
            curve.title = caseName(single) + (files.size() > 1 ? " " + names[f] : "");
            bool several = false;
            for (const CaseSummary& summary : files[f].cases) {
                CaseSpec asSingle = summary.spec;
                asSingle.copies = 1;
                if (!sameCase(asSingle, single) || !summary.median) {
                    continue;
                }
                curve.points.push_back({summary.spec.copies, *summary.median, *summary.min, *summary.max});
                several = several || summary.spec.copies > 1;
                if (summary.spec.copies == 1) {
                    curve.single = summary.median;
                }
            }
            std::sort(curve.points.begin(), curve.points.end(),
                      [](const ScalingPoint& a, const ScalingPoint& b) { return a.copies < b.copies; });
            if (several) {
                curves.push_back(curve);
            }
        }
    }
    return curves;
}

PanelGrid panelGrid(int panelCount)
{
    if (panelCount <= 1) {
        return {1, 1, plotPanelWidth, plotPanelHeight};
    }
    return {2, (panelCount + 1) / 2, plotGridPanelWidth, plotGridPanelHeight};
}

int plotResults(const std::vector<ResultsFile>& files, const std::string& outputPath, const std::string& keptFolder,
                std::string& message)
{
    const std::vector<std::string> names = fileNames(files);
    GnuplotDrawing panels;
    int panelCount = 0;
    // The size panels first, then the scaling ones: with two tests and
    // copies, each scaling panel stands below its test's.
    for (Test test : allTests()) {
        const size_t before = panels.body.size();
        if (test == Test::Cpu) {
            cpuPanel(files, names, panels);
        } else {
            sizePanel(test, files, names, panels);
        }
        panelCount += panels.body.size() > before ? 1 : 0;
    }
    for (Test test : allTests()) {
        const size_t before = panels.body.size();
        scalingPanel(test, files, names, panels);
        panelCount += panels.body.size() > before ? 1 : 0;
    }
    if (panelCount == 0) {
        message = "tarne_host: the result files hold no figure to draw";
        return 1;
    }
    const PanelGrid grid = panelGrid(panelCount);
    GnuplotDrawing drawing = panels;
    drawing.width = grid.panelWidth * grid.columns;
    drawing.height = grid.panelHeight * grid.rows;
    drawing.body = "set multiplot layout " + std::to_string(grid.rows) + "," + std::to_string(grid.columns) + "\n"
                   + panels.body + "unset multiplot\n";
    return drawPicture(drawing, outputPath, keptFolder, message);
}

} // namespace host_tool
