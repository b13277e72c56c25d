#pragma once

#include "tests/support/scratch_dir.h"

#include <string>
#include <vector>

// The marker word this build's module takes first on its command line
// (TARNE_MARKER_WORD when the build was configured).
std::string markerWord();
// A command line of the marker word followed by words.
std::string markedLine(const std::string& words);

// Runs startModule on a writable copy of line; returns its result.
int startWith(const std::string& line);

// Runs moduleMain on a writable copy of line; returns the exit code.
int runModuleWith(const std::string& line);

// Points the report stream at a fresh temporary file.
void captureReport();
// Everything written to the captured report so far, split into lines.
std::vector<std::string> reportLines();

// A scratch directory that is the working directory while the object lives
// (the module upper-cases report paths on Windows, so tests name reports relative to it).
class ScratchWorkingDirectory {
public:
    ScratchWorkingDirectory();
    ~ScratchWorkingDirectory();
    ScratchWorkingDirectory(const ScratchWorkingDirectory&) = delete;
    ScratchWorkingDirectory& operator=(const ScratchWorkingDirectory&) = delete;
    bool exists(const std::string& name) const;
    std::vector<std::string> lines(const std::string& name) const;

private:
    ScratchDir directory_; // removed after the working directory is restored
    std::string previous_;
};
