#pragma once
// Whether every output a run was asked for can be written, checked before
// the first module starts: a sweep must not run to its end for results it
// cannot keep.
#include "host_tool/sweep/run_settings.h"

#include <string>
#include <vector>

namespace host_tool {

// The JSON, CSV and PNG files are three different files, can be created or
// appended to (a file that did not exist is removed again, one that did is
// left as it was), --plot finds gnuplot, and the reports folder exists (it
// is created) and takes a file. False with a message naming the first that
// cannot.
bool checkOutputs(const RunSettings& settings, std::string& error);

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
