#pragma once
// Whether every output a run was asked for can be written, checked before
// the first module starts: a sweep must not run to its end for results it
// cannot keep.
#include "host_tool/sweep/run_settings.h"

#include <string>
#include <vector>

namespace host_tool {

// The JSON, CSV and picture files are three different files, can be created
// or appended to (a file that did not exist is removed again, one that did is
// left as it was), the picture passes checkPicture, and the reports folder
// passes checkFolder. False with a message naming the first that cannot.
bool checkOutputs(const RunSettings& settings, std::string& error);

// The folder exists (it is created) and takes a file; true for none given.
bool checkFolder(const std::string& folder, std::string& error);

// The picture's extension names a format, gnuplot is in PATH and the folder
// that keeps its data, when given, passes checkFolder; true for no picture.
bool checkPicture(const std::string& path, const std::string& dataFolder, std::string& error);

// A file a command reads or writes, with what it is to a person ("JSON").
struct NamedFile {
    std::string what;
    std::string path;
};

// False with a message when two outputs name one file, or an output names
// an input, however their paths are spelled: one would overwrite the other.
// Outputs not asked for (an empty path) are left out.
bool distinctFiles(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs, std::string& error);

} // namespace host_tool
