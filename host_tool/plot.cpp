#include "plot.h"

#include "system_facts.h"

#include "host/child_process.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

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

std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// What names a file's curves: its name without folder and extension, or the
// whole path when two files share that name.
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
    return names;
}

struct CacheMark {
    std::string label; // "L1d 32K"
    long long kb;
};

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
            if (summary.spec.test == Test::Cpu && summary.hasMedian) {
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
        std::string row = setLabel(set);
        bool rowHasFigure = false;
        for (size_t f : withFigures) {
            const CaseSummary* found = nullptr;
            for (const CaseSummary& summary : files[f].cases) {
                if (summary.spec.test == Test::Cpu && summary.spec.set == set && summary.hasMedian) {
                    found = &summary;
                }
            }
            row += found ? " " + number(found->median) + " " + number(found->min) + " " + number(found->max)
                         : " NaN NaN NaN";
            rowHasFigure = rowHasFigure || found != nullptr;
        }
        if (rowHasFigure) {
            data += row + "\n";
        }
    }
    if (!writeTextFile((folder / "cpu.dat").string(), data, error)) {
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

// One curve per file and instruction set. Adds nothing when no file has a
// figure of the test.
bool sizePanel(Test test, const std::vector<ResultsFile>& files, const std::vector<std::string>& names,
               const fs::path& folder, std::string& script, std::string& error)
{
    std::string plots;
    int smallest = 0;
    int largest = 0;
    for (size_t f = 0; f < files.size(); ++f) {
        for (InstructionSet set : allSets()) {
            std::string data;
            for (const CaseSummary& summary : files[f].cases) {
                if (summary.spec.test != test || summary.spec.set != set || !summary.hasMedian) {
                    continue;
                }
                const int size = summary.spec.sizeKb;
                data += std::to_string(size) + " " + number(summary.median) + " " + number(summary.min) + " "
                        + number(summary.max) + "\n";
                smallest = smallest == 0 ? size : std::min(smallest, size);
                largest = std::max(largest, size);
            }
            if (data.empty()) {
                continue;
            }
            const std::string dataName = std::string(testWord(test)) + "-" + std::to_string(f) + "-" + setWord(set) + ".dat";
            if (!writeTextFile((folder / dataName).string(), data, error)) {
                return false;
            }
            const std::string title = files.size() == 1 ? setLabel(set) : std::string(setLabel(set)) + " " + names[f];
            plots += (plots.empty() ? "" : ", ") + quoted(dataName) + " using 1:2:3:4 with yerrorlines lw 2 pt 7 ps 0.6 title "
                     + quoted(title);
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
              + "\nset xlabel 'working-set size (log2 axis)'\nset logscale x 2\nset xrange [" + number(low) + ":"
              + number(high) + "]\nset xtics (" + tics + ")\nset yrange [0:*]\nset grid\nset key top right\n";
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
    if (panelCount == 0) {
        message = "tarne_host: the result files hold no figure to draw";
        fs::remove_all(folder, ignored);
        return 1;
    }
    const std::string output = fs::absolute(outputPath, ignored).string();
    const std::string script = "set terminal pngcairo noenhanced size " + std::to_string(plotPanelWidth) + ","
                               + std::to_string(plotPanelHeight * panelCount) + " font 'sans,10'\nset output "
                               + quoted(output) + "\nset multiplot layout " + std::to_string(panelCount)
                               + ",1\n" + panels + "unset multiplot\nset output\n";
    if (!writeTextFile((folder / "plot.gp").string(), script, message)) {
        fs::remove_all(folder, ignored);
        return 1;
    }

    tarne_host::ChildProcess process;
    tarne_host::ChildLaunch launch;
    launch.program = gnuplot;
    launch.arguments = {"plot.gp"};
    launch.workingDirectory = folder.string();
    int exitCode = -1;
    std::string error;
    const bool ran = process.start(launch, error) && process.wait(gnuplotTimeoutSeconds, exitCode);
    fs::remove_all(folder, ignored);
    if (!ran || exitCode != 0) {
        message = "tarne_host: gnuplot could not draw " + output
                  + (ran ? " (exit code " + std::to_string(exitCode) + ")" : ": " + error);
        return 1;
    }
    return 0;
}

} // namespace host_tool
