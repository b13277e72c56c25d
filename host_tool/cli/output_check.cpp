#include "host_tool/cli/output_check.h"

#include "host_tool/base/file_output.h"
#include "host_tool/pictures/gnuplot_drawing.h"
#include "host_tool/pictures/picture_format.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace host_tool {

namespace {

// Opened for appending, so that an existing file keeps its content until the
// results replace it.
bool canWriteFile(const std::string& path)
{
    std::error_code ignored;
    if (fs::is_directory(path, ignored)) {
        return false;
    }
    const bool existed = fs::exists(path, ignored);
    const bool opened = static_cast<bool>(std::ofstream(path, std::ios::binary | std::ios::app));
    if (opened && !existed) {
        fs::remove(path, ignored);
    }
    return opened;
}

bool checkFile(const char* what, const std::string& path, std::string& error)
{
    if (path.empty() || canWriteFile(path)) {
        return true;
    }
    error = std::string("cannot write the ") + what + " file " + path;
    return false;
}

} // namespace

bool checkFolder(const std::string& folder, std::string& error)
{
    if (folder.empty()) {
        return true;
    }
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    if (!fs::is_directory(folder, ignored)) {
        error = "cannot create the folder " + folder;
        return false;
    }
    const fs::path probe = fs::path(folder) / ".tarne_host-write-check";
    if (!canWriteFile(probe.string())) {
        error = "cannot write into the folder " + folder;
        return false;
    }
    return true;
}

bool checkPicture(const std::string& path, const std::string& dataFolder, std::string& error)
{
    if (path.empty()) {
        return true;
    }
    if (!pictureFormatOf(path)) {
        error = pictureFormatRefusal(path);
        return false;
    }
    return !findGnuplot(error).empty() && checkFolder(dataFolder, error);
}

bool distinctFiles(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs, std::string& error)
{
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].path.empty()) {
            continue;
        }
        for (size_t j = i + 1; j < outputs.size(); ++j) {
            if (!outputs[j].path.empty() && sameFile(outputs[i].path, outputs[j].path)) {
                error = "the " + outputs[i].what + " and " + outputs[j].what + " outputs name one file, "
                        + outputs[i].path + " and " + outputs[j].path + ": one would overwrite the other";
                return false;
            }
        }
        for (const NamedFile& input : inputs) {
            if (sameFile(outputs[i].path, input.path)) {
                error = "the " + outputs[i].what + " output " + outputs[i].path + " is the " + input.what
                        + " input " + input.path + ": it would be overwritten";
                return false;
            }
        }
    }
    return true;
}

bool checkOutputs(const RunSettings& settings, std::string& error)
{
    if (!distinctFiles({{"JSON", settings.jsonPath}, {"CSV", settings.csvPath}, {"picture", settings.plotPath}}, {},
                       error)) {
        return false;
    }
    if (!checkPicture(settings.plotPath, settings.plotDataFolder, error)) {
        return false;
    }
    if (!checkFile("JSON", settings.jsonPath, error) || !checkFile("CSV", settings.csvPath, error)
        || !checkFile("picture", settings.plotPath, error)) {
        return false;
    }
    return checkFolder(settings.reportsDirectory, error);
}

} // namespace host_tool
