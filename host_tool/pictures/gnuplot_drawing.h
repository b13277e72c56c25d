#pragma once
// One picture drawn by gnuplot: its script and data files written into a
// folder (a scratch one, removed after, or one the person keeps to edit
// them), gnuplot run there, and the picture it drew replacing the output
// whole. The script, plot.gp, draws picture.png (.svg, .pdf) beside itself,
// so that `cd FOLDER && gnuplot plot.gp` draws it again.
#include <string>
#include <vector>

namespace host_tool {

constexpr int plotExitNoGnuplot = 2;
constexpr int plotExitBadName = 2;

// Data files are tab-separated, so that a label with a blank ("SSE2 x2") is
// one column as it stands; each panel's commands say so after their reset.
struct GnuplotFile {
    std::string name;
    std::string text;
};

struct GnuplotDrawing {
    int width = 0;  // pixels of the whole picture
    int height = 0;
    std::string body; // every command after the terminal and output
    std::vector<GnuplotFile> dataFiles;
};

// A gnuplot string in single quotes, which take everything literally but the
// quote, doubled; a control character, which would end the script's line,
// becomes '?'.
std::string gnuplotQuoted(const std::string& text);

// The same replacement for a field of a data file: no tab or line break.
std::string dataField(const std::string& text);

// gnuplot's full path, or empty with a message saying how to install it.
std::string findGnuplot(std::string& message);

// 0 when the picture is written; plotExitNoGnuplot, with a message saying how
// to install it, when gnuplot is not in PATH; plotExitBadName when the
// output's extension names no format; 1 with a message otherwise. The
// messages begin with "tarne_host: ". keptFolder, when not empty, receives
// the script, data and picture and is left in place.
int drawPicture(const GnuplotDrawing& drawing, const std::string& outputPath, const std::string& keptFolder,
                std::string& message);

} // namespace host_tool
