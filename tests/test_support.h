#pragma once

#include <string>
#include <vector>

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
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    bool exists(const std::string& name) const;
    std::vector<std::string> lines(const std::string& name) const;

private:
    std::string previous_;
    std::string directory_;
};
