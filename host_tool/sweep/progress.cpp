#include "host_tool/sweep/progress.h"

#include "host_tool/machine/system_facts.h"

namespace host_tool {

namespace {

std::string counter(const ProgressState& state)
{
    return "[" + std::to_string(state.runNumber) + "/" + std::to_string(state.runCount) + "] " + state.caseName
           + " #" + std::to_string(state.repetition);
}

} // namespace

std::string clockText(double seconds)
{
    const long total = seconds > 0 ? static_cast<long>(seconds + 0.5) : 0;
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

Progress::Progress(std::FILE* stream)
    : stream_(stream), terminal_(isTerminal(stream))
{
}

void Progress::running(const ProgressState& state)
{
    if (!terminal_) {
        return;
    }
    std::string line = counter(state) + "  " + std::to_string(static_cast<int>(state.elapsedSeconds)) + "/"
                       + std::to_string(state.plannedSeconds) + " s";
    if (!state.latestResult.empty()) {
        line += "  " + state.latestResult;
    }
    line += "  sweep left " + clockText(state.secondsLeft);
    rewrite(line);
}

void Progress::starting(int cases, const ProgressState& state, double secondsLeft)
{
    std::fprintf(stream_, "sweep: %d case%s, %d run%s of %d s: about %s\n", cases, cases == 1 ? "" : "s",
                 state.runCount, state.runCount == 1 ? "" : "s", state.plannedSeconds, clockText(secondsLeft).c_str());
    std::fflush(stream_);
}

void Progress::finished(const ProgressState& state, const RunRecord& record)
{
    if (terminal_) {
        return; // the live line moves on to the next run
    }
    std::string line = counter(state) + "  " + outcomeName(record.outcome);
    if (record.finalFigure) {
        line += "  " + std::to_string(*record.finalFigure);
    }
    if (!record.detail.empty()) {
        line += "  (" + record.detail + ")";
    }
    line += "  " + clockText(record.seconds) + "  sweep left " + clockText(state.secondsLeft);
    std::fprintf(stream_, "%s\n", line.c_str());
    std::fflush(stream_);
}

void Progress::end()
{
    if (terminal_ && shownLength_ > 0) {
        rewrite("");
        std::fputc('\r', stream_);
        std::fflush(stream_);
        shownLength_ = 0;
    }
}

void Progress::rewrite(const std::string& line)
{
    // Blanks over what is left of a longer earlier line: no terminal escape
    // sequences, which older Windows consoles print as they are.
    std::string shown = line;
    if (shown.size() < shownLength_) {
        shown.append(shownLength_ - shown.size(), ' ');
    }
    std::fprintf(stream_, "\r%s", shown.c_str());
    std::fflush(stream_);
    shownLength_ = line.size();
}

} // namespace host_tool
