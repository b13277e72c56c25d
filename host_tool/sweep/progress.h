#pragma once
// Progress of a sweep on standard error: on a terminal one line that is
// rewritten in place, otherwise one plain line per finished run.
#include "host_tool/model/results.h"

#include <cstdio>
#include <string>

namespace host_tool {

struct ProgressState {
    int runNumber = 0; // 1-based over the whole sweep
    int runCount = 0;
    std::string caseName;
    int repetition = 0;
    double elapsedSeconds = 0;
    int plannedSeconds = 0;
    std::string latestResult; // "AV=1234", or empty
    double secondsLeft = 0;   // the whole sweep, this run included
};

class Progress {
public:
    explicit Progress(std::FILE* stream);

    // Before the first run: how many runs of how long, and about how long the
    // sweep takes, so that nobody starts a quarter of an hour by surprise.
    void starting(int cases, const ProgressState& state, double secondsLeft);
    void running(const ProgressState& state);
    void finished(const ProgressState& state, const RunRecord& record);
    // Clears the live line before anything else is printed.
    void end();

private:
    void rewrite(const std::string& line);

    std::FILE* stream_;
    bool terminal_;
    size_t shownLength_ = 0;
};

// "1:05", "12:00:03".
std::string clockText(double seconds);

} // namespace host_tool
