#include "host_tool/pictures/gnuplot_drawing.h"

#include "host_tool/base/file_output.h"
#include "host_tool/base/scratch_folder.h"
#include "host_tool/pictures/picture_format.h"

#include "host/child_process.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace host_tool {

namespace {

constexpr double gnuplotTimeoutSeconds = 120.0;

std::string withoutControls(const std::string& text)
{
    std::string result = text;
    for (char& c : result) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return result;
}

// The files into the folder, then gnuplot in it; the picture it drew, or
// empty with a message.
std::string drawIn(const fs::path& folder, const GnuplotDrawing& drawing, PictureFormat format,
                   const std::string& gnuplot, const std::string& output, std::string& message)
{
    std::error_code problem;
    fs::create_directories(folder, problem);
    const std::string pictureName = std::string("picture.") + pictureExtension(format);
    fs::remove(folder / pictureName, problem);
    const std::string script = gnuplotTerminal(format, drawing.width, drawing.height) + "\nset output "
                               + gnuplotQuoted(pictureName) + "\n" + drawing.body + "set output\n";
    std::string error;
    for (const GnuplotFile& file : drawing.dataFiles) {
        if (!replaceFile((folder / file.name).string(), file.text, error)) {
            message = "tarne_host: " + error;
            return "";
        }
    }
    if (!replaceFile((folder / "plot.gp").string(), script, error)) {
        message = "tarne_host: " + error;
        return "";
    }
    module_host::ChildProcess process;
    module_host::ChildLaunch launch;
    launch.program = gnuplot;
    launch.arguments = {"plot.gp"};
    launch.workingDirectory = folder.string();
    int exitCode = -1;
    const bool ran = process.start(launch, error) && process.wait(gnuplotTimeoutSeconds, exitCode);
    std::ifstream drawn(folder / pictureName, std::ios::binary);
    std::string picture((std::istreambuf_iterator<char>(drawn)), std::istreambuf_iterator<char>());
    if (!ran || exitCode != 0 || picture.empty()) {
        message = "tarne_host: gnuplot could not draw " + output
                  + (ran ? " (exit code " + std::to_string(exitCode) + ")" : ": " + error);
        picture.clear();
    }
    return picture;
}

} // namespace

std::string gnuplotQuoted(const std::string& text)
{
    std::string result = "'";
    for (char c : withoutControls(text)) {
        result += c;
        if (c == '\'') {
            result += '\'';
        }
    }
    return result + "'";
}

std::string dataField(const std::string& text)
{
    return withoutControls(text);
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

int drawPicture(const GnuplotDrawing& drawing, const std::string& outputPath, const std::string& keptFolder,
                std::string& message)
{
    const std::optional<PictureFormat> format = pictureFormatOf(outputPath);
    if (!format) {
        message = "tarne_host: " + pictureFormatRefusal(outputPath);
        return plotExitBadName;
    }
    const std::string gnuplot = findGnuplot(message);
    if (gnuplot.empty()) {
        message = "tarne_host: " + message;
        return plotExitNoGnuplot;
    }
    std::error_code ignored;
    const std::string output = fs::absolute(outputPath, ignored).string();
    std::string error;
    const fs::path folder =
        keptFolder.empty() ? fs::path(newScratchFolder("tarne_host-plot", error)) : fs::path(keptFolder);
    if (folder.empty()) {
        message = "tarne_host: " + error;
        return 1;
    }
    const std::string picture = drawIn(folder, drawing, *format, gnuplot, output, message);
    if (keptFolder.empty()) {
        fs::remove_all(folder, ignored);
    }
    if (picture.empty()) {
        return 1;
    }
    if (!replaceFile(output, picture, error)) {
        message = "tarne_host: " + error;
        return 1;
    }
    return 0;
}

} // namespace host_tool
