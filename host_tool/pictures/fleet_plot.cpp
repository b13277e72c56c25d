#include "host_tool/pictures/fleet_plot.h"

#include "host_tool/base/number_format.h"
#include "host_tool/pictures/gnuplot_drawing.h"

#include <algorithm>
#include <cmath>

namespace host_tool {

namespace {

// The names a strip's right margin holds, in characters, before the rest
// is only counted.
constexpr size_t namesWidth = 52;

// Where a machine's dot sits across its strip: spread evenly by its index
// (the golden ratio's multiples modulo one), so that hundreds of dots at one
// ratio still show as many; the same machine at the same place in every strip.
double spread(size_t machine)
{
    const double step = 0.6180339887498949;
    const double fraction = std::fmod(static_cast<double>(machine) * step, 1.0);
    return (fraction - 0.5) * 0.7;
}

struct SlowOne {
    double ratio;
    std::string label;
};

// "n3 0.606, n17 0.712 and 5 more": the lowest first, as many as fit.
std::string slowNames(std::vector<SlowOne> slow)
{
    std::sort(slow.begin(), slow.end(), [](const SlowOne& a, const SlowOne& b) { return a.ratio < b.ratio; });
    std::string names;
    size_t named = 0;
    for (const SlowOne& one : slow) {
        const std::string entry = one.label + " " + fixed(one.ratio, 3);
        const size_t left = slow.size() - named - 1;
        const std::string more = left > 0 ? " and " + std::to_string(left) + " more" : "";
        if (named > 0 && names.size() + 2 + entry.size() + more.size() > namesWidth) {
            break;
        }
        names += (named > 0 ? ", " : "") + entry;
        ++named;
    }
    if (named < slow.size()) {
        names += " and " + std::to_string(slow.size() - named) + " more";
    }
    return names;
}

} // namespace

int plotFleet(const Fleet& fleet, const std::string& outputPath, const std::string& keptFolder,
              std::string& message)
{
    const double threshold = 1.0 - fleet.thresholdPercent / 100.0;
    std::string ok = "# ratio\tstrip\tmachine\tcase\n";
    std::string slow = ok;
    std::string tics;
    size_t longestTic = 0;
    std::string labels;
    double low = threshold;
    double high = 1.0;
    int strips = 0;
    int slowDots = 0;
    for (const FleetCase& fleetCase : fleet.cases) {
        if (std::none_of(fleetCase.ratio.begin(), fleetCase.ratio.end(),
                         [](const std::optional<double>& r) { return r.has_value(); })) {
            continue;
        }
        const std::string name = caseName(fleetCase.spec);
        std::vector<SlowOne> slowOnes;
        for (size_t m = 0; m < fleetCase.ratio.size(); ++m) {
            if (!fleetCase.ratio[m]) {
                continue;
            }
            const double ratio = *fleetCase.ratio[m];
            const std::string row = exactNumber(ratio) + "\t" + exactNumber(strips + spread(m)) + "\t"
                                    + dataField(fleet.machines[m].label) + "\t" + name + "\n";
            if (ratio < threshold) {
                slow += row;
                slowOnes.push_back({ratio, fleet.machines[m].label});
                ++slowDots;
            } else {
                ok += row;
            }
            low = std::min(low, ratio);
            high = std::max(high, ratio);
        }
        const std::string tic = name + ", median " + fixed(*fleetCase.median, 0) + " " + unitName(fleetCase.spec.test);
        tics += (tics.empty() ? "" : ", ") + gnuplotQuoted(tic) + " " + std::to_string(strips);
        longestTic = std::max(longestTic, tic.size());
        if (!slowOnes.empty()) {
            labels += "set label " + gnuplotQuoted(slowNames(slowOnes)) + " at graph 1, first "
                      + std::to_string(strips) + " offset 1,0 textcolor rgb '#b00000'\n";
        }
        ++strips;
    }
    if (strips == 0) {
        message = "tarne_host: the fleet's files hold no figure to draw";
        return 1;
    }
    int drawn = 0;
    for (const FleetMachine& machine : fleet.machines) {
        drawn += machine.state == MachineState::Ok || machine.state == MachineState::Flagged ? 1 : 0;
    }
    const int notDrawn = static_cast<int>(fleet.machines.size()) - drawn;
    const double margin = (high - low) * 0.04 + 0.005;
    // A thin line between strips, so that a dot belongs to one.
    std::string separators;
    for (int i = 1; i < strips; ++i) {
        separators += "set arrow from graph 0, first " + exactNumber(i - 0.5) + " to graph 1, first "
                      + exactNumber(i - 0.5) + " nohead linecolor rgb '#d0d0d0'\n";
    }
    GnuplotDrawing drawing;
    drawing.width = fleetPlotWidth;
    drawing.height = fleetPlotFrameHeight + fleetPlotStripHeight * strips;
    drawing.dataFiles.push_back({"fleet.dat", ok});
    std::string& script = drawing.body;
    script += "set datafile separator tab\nset title "
              + gnuplotQuoted(std::to_string(drawn) + " machines, one dot each per case: its median over the fleet's "
                              "median (the solid line); red: slow, named at the right"
                              + (notDrawn > 0 ? "; " + std::to_string(notDrawn)
                                                    + " failed, missing or unreadable, not drawn"
                                              : std::string()))
              + "\nset xlabel " + gnuplotQuoted("ratio to the fleet's median; below " + fixed(threshold, 3) + " (dashed)"
                                                + " (--threshold " + exactNumber(fleet.thresholdPercent)
                                                + ") a machine is slow")
              + "\nset xrange [" + exactNumber(low - margin) + ":" + exactNumber(high + margin) + "]\nset yrange ["
              + exactNumber(strips - 0.5) + ":-0.5]\nset ytics (" + tics + ")\nset ytics scale 0\n"
              + "set grid xtics\nset lmargin " + std::to_string(longestTic + 3) + "\nset rmargin " + std::to_string(namesWidth + 4) + "\n"
              + "unset key\n" + separators
              + "set arrow from 1, graph 0 to 1, graph 1 nohead linewidth 2 linecolor rgb '#404040' back\n"
              + "set arrow from " + exactNumber(threshold) + ", graph 0 to " + exactNumber(threshold)
              + ", graph 1 nohead dashtype 2 linewidth 2 linecolor rgb '#b00000' front\n" + labels
              + "plot 'fleet.dat' using 1:2 with points pointtype 7 pointsize 0.6 linecolor rgb '#a02060c0' "
                "title 'machine'";
    if (slowDots > 0) {
        drawing.dataFiles.push_back({"fleet-slow.dat", slow});
        script += ", 'fleet-slow.dat' using 1:2 with points pointtype 7 pointsize 0.9 linecolor rgb '#c00000' "
                  "title 'slow machine'";
    }
    script += "\n";
    return drawPicture(drawing, outputPath, keptFolder, message);
}

} // namespace host_tool
