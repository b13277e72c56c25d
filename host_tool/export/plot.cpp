#include "host_tool/export/plot.h"

#include "host_tool/base/number_format.h"
#include "host_tool/base/file_output.h"
#include "host_tool/machine/system_facts.h"

#include "host/child_process.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace host_tool {

namespace {

constexpr double gnuplotTimeoutSeconds = 120.0;

// gnuplot's single-quoted strings take everything literally but the quote,
// which is doubled.
std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (char c : text) {
        result += c;
        if (c == '\'') {
            result += '\'';
        }
    }
    return result + "'";
}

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
    }
    return "";
}

const char* axisLabel(Test test)
{
    return test == Test::Ram ? "AV, MB/s (10^6 bytes per second)" : "MF, MFLOP/s";
}

std::string copiesSuffix(int copies)
{
    return copies > 1 ? " x" + std::to_string(copies) : std::string();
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
// CPU figure; false when a file cannot be written.
bool cpuPanel(const std::vector<ResultsFile>& files, const std::vector<std::string>& names, const fs::path& folder,
              std::string& script, std::string& error)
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
        return true;
    }
    std::string data;
    for (InstructionSet set : allSets()) {
        for (int count : copyCountsOf(Test::Cpu, files)) {
            // Quoted, gnuplot reads a label with a blank as one column.
            std::string row = std::string("\"") + setLabel(set) + copiesSuffix(count) + "\"";
            bool rowHasFigure = false;
            for (size_t f : withFigures) {
                const CaseSummary* found = nullptr;
                for (const CaseSummary& summary : files[f].cases) {
                    if (summary.spec.test == Test::Cpu && summary.spec.set == set && summary.spec.copies == count
                        && summary.median) {
                        found = &summary;
                    }
                }
                row += found ? " " + exactNumber(*found->median) + " " + exactNumber(*found->min) + " " + exactNumber(*found->max)
                             : " NaN NaN NaN";
                rowHasFigure = rowHasFigure || found != nullptr;
            }
            if (rowHasFigure) {
                data += row + "\n";
            }
        }
    }
    if (!replaceFile((folder / "cpu.dat").string(), data, error)) {
        return false;
    }
    script += "reset\nset title " + quoted(panelTitle(Test::Cpu)) + "\nset ylabel " + quoted(axisLabel(Test::Cpu))
              + "\nset style data histograms\nset style histogram errorbars gap 2 lw 1\n"
                "set style fill solid 0.6 border -1\nset yrange [0:*]\nset grid ytics\nset key top left\nplot ";
    for (size_t i = 0; i < withFigures.size(); ++i) {
        const size_t column = 2 + 3 * i;
        script += (i == 0 ? "'cpu.dat'" : ", ''") + std::string(" using ") + std::to_string(column) + ":"
                  + std::to_string(column + 1) + ":" + std::to_string(column + 2) + (i == 0 ? ":xtic(1)" : "")
                  + " title " + quoted(names[withFigures[i]]);
    }
    script += "\n";
    return true;
}

// The aggregate against the count of copies, one curve per case of the
// test that ran with several, each beside its ideal line (dashed, in its
// colour). Adds nothing when no such case did.
bool scalingPanel(Test test, const std::vector<ResultsFile>& files, const std::vector<std::string>& names,
                  const fs::path& folder, std::string& script, std::string& error)
{
    std::vector<ScalingCurve> ofTest;
    for (const ScalingCurve& curve : scalingCurves(files, names)) {
        if (curve.test == test) {
            ofTest.push_back(curve);
        }
    }
    const std::vector<ScalingCurve>& curves = ofTest;
    if (curves.empty()) {
        return true;
    }
    std::string plots;
    int most = 1;
    for (size_t i = 0; i < curves.size(); ++i) {
        std::string data;
        for (const ScalingPoint& point : curves[i].points) {
            data += std::to_string(point.copies) + " " + exactNumber(point.median) + " " + exactNumber(point.min) + " "
                    + exactNumber(point.max) + " " + (curves[i].single ? exactNumber(point.copies * *curves[i].single) : "NaN")
                    + "\n";
            most = std::max(most, point.copies);
        }
        const std::string dataName = std::string("scaling-") + testWord(test) + "-" + std::to_string(i) + ".dat";
        if (!replaceFile((folder / dataName).string(), data, error)) {
            return false;
        }
        const std::string colour = " linecolor " + std::to_string(i + 1);
        plots += (plots.empty() ? "" : ", ") + quoted(dataName) + " using 1:2:3:4 with yerrorlines lw 2 pt 7 ps 0.6"
                 + colour + " title " + quoted(curves[i].title);
        if (curves[i].single) {
            plots += ", " + quoted(dataName) + " using 1:5 with lines dashtype 2" + colour + " title "
                     + quoted(curves[i].title + " ideal");
        }
    }
    script += "reset\nset title " + quoted(std::string(testWord(test)) + " scaling: the sum of the copies' figures "
                                           "against the count of copies, each case beside its ideal line (k x one "
                                           "copy's)")
              + "\nset ylabel " + quoted("aggregate " + std::string(axisLabel(test)))
              + "\nset xlabel 'copies at once, one per core'\n"
                "set xrange [0.5:" + exactNumber(most + 0.5) + "]\nset xtics 1\nset yrange [0:*]\nset grid\n"
                "set key top left\nplot " + plots + "\n";
    return true;
}

// One curve per file, instruction set and count of copies. Adds nothing when
// no file has a figure of the test.
bool sizePanel(Test test, const std::vector<ResultsFile>& files, const std::vector<std::string>& names,
               const fs::path& folder, std::string& script, std::string& error)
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
                        || !summary.median) {
                        continue;
                    }
                    const int size = summary.spec.sizeKb;
                    data += std::to_string(size) + " " + exactNumber(*summary.median) + " " + exactNumber(*summary.min) + " "
                            + exactNumber(*summary.max) + "\n";
                    smallest = smallest == 0 ? size : std::min(smallest, size);
                    largest = std::max(largest, size);
                }
                if (data.empty()) {
                    continue;
                }
                const std::string dataName = std::string(testWord(test)) + "-" + std::to_string(f) + "-" + setWord(set)
                                             + "-" + std::to_string(count) + ".dat";
                if (!replaceFile((folder / dataName).string(), data, error)) {
                    return false;
                }
                const std::string label = setLabel(set) + copiesSuffix(count);
                const std::string title = files.size() == 1 ? label : label + " " + names[f];
                plots += (plots.empty() ? "" : ", ") + quoted(dataName) + " using 1:2:3:4 with yerrorlines lw 2 pt 7 ps 0.6 title "
                         + quoted(title);
            }
        }
    }
    if (plots.empty()) {
        return true;
    }
    const double low = smallest / 1.5;
    const double high = largest * 1.5;
    std::string tics;
    for (int size : sizeTable(test)) {
        if (size >= smallest && size <= largest) {
            tics += (tics.empty() ? "" : ", ") + quoted(sizeLabel(size)) + " " + std::to_string(size);
        }
    }
    script += "reset\nset title " + quoted(panelTitle(test)) + "\nset ylabel " + quoted(axisLabel(test))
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
        script += "set label " + std::to_string(arrow) + " " + quoted(mark.label) + " at " + at
                  + ", graph 0.03 rotate by 90 offset -0.8,0 textcolor rgb '#505050'\n";
        ++arrow;
    }
    script += "plot " + plots + "\n";
    return true;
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

std::string findGnuplot(std::string& message)
{
    const std::string gnuplot = findProgramInPath("gnuplot");
    if (gnuplot.empty()) {
        message = "gnuplot is needed for pictures and is not in PATH; install it with "
                  "\"apt-get install gnuplot-nox\" (Debian, Ubuntu) or from gnuplot.info";
    }
    return gnuplot;
}

int plotResults(const std::vector<ResultsFile>& files, const std::string& outputPath, std::string& message)
{
    const std::string gnuplot = findGnuplot(message);
    if (gnuplot.empty()) {
        message = "tarne_host: " + message;
        return plotExitNoGnuplot;
    }
    const fs::path folder = fs::temp_directory_path() / ("tarne_host-plot-" + std::to_string(thisProcessId()));
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder, ignored);

    const std::vector<std::string> names = fileNames(files);
    std::string panels;
    int panelCount = 0;
    for (Test test : allTests()) {
        const size_t before = panels.size();
        const bool written = test == Test::Cpu ? cpuPanel(files, names, folder, panels, message)
                                               : sizePanel(test, files, names, folder, panels, message);
        if (!written) {
            fs::remove_all(folder, ignored);
            return 1;
        }
        panelCount += panels.size() > before ? 1 : 0;
    }
    for (Test test : allTests()) {
        const size_t before = panels.size();
        if (!scalingPanel(test, files, names, folder, panels, message)) {
            fs::remove_all(folder, ignored);
            return 1;
        }
        panelCount += panels.size() > before ? 1 : 0;
    }
    if (panelCount == 0) {
        message = "tarne_host: the result files hold no figure to draw";
        fs::remove_all(folder, ignored);
        return 1;
    }
    // gnuplot draws into the scratch folder; the picture then replaces the
    // output whole, as every other output does.
    const std::string output = fs::absolute(outputPath, ignored).string();
    const std::string script = "set terminal pngcairo noenhanced size " + std::to_string(plotPanelWidth) + ","
                               + std::to_string(plotPanelHeight * panelCount) + " font 'sans,10'\nset output "
                               + quoted("picture.png") + "\nset multiplot layout " + std::to_string(panelCount)
                               + ",1\n" + panels + "unset multiplot\nset output\n";
    if (!replaceFile((folder / "plot.gp").string(), script, message)) {
        fs::remove_all(folder, ignored);
        return 1;
    }

    module_host::ChildProcess process;
    module_host::ChildLaunch launch;
    launch.program = gnuplot;
    launch.arguments = {"plot.gp"};
    launch.workingDirectory = folder.string();
    int exitCode = -1;
    std::string error;
    const bool ran = process.start(launch, error) && process.wait(gnuplotTimeoutSeconds, exitCode);
    std::ifstream drawn(folder / "picture.png", std::ios::binary);
    const std::string picture((std::istreambuf_iterator<char>(drawn)), std::istreambuf_iterator<char>());
    drawn.close();
    fs::remove_all(folder, ignored);
    if (!ran || exitCode != 0 || picture.empty()) {
        message = "tarne_host: gnuplot could not draw " + output
                  + (ran ? " (exit code " + std::to_string(exitCode) + ")" : ": " + error);
        return 1;
    }
    if (!replaceFile(output, picture, error)) {
        message = "tarne_host: " + error;
        return 1;
    }
    return 0;
}

} // namespace host_tool
