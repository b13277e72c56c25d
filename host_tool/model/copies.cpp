#include "host_tool/model/copies.h"

#include <algorithm>

namespace host_tool {

namespace {

double endOf(const CopyRecord& copy)
{
    return copy.startOffset + copy.run.seconds;
}

} // namespace

double overlapOf(const std::vector<CopyRecord>& copies)
{
    if (copies.size() < 2) {
        return 1.0;
    }
    double lastStart = copies.front().startOffset;
    double firstEnd = endOf(copies.front());
    double longest = 0;
    for (const CopyRecord& copy : copies) {
        lastStart = std::max(lastStart, copy.startOffset);
        firstEnd = std::min(firstEnd, endOf(copy));
        longest = std::max(longest, copy.run.seconds);
    }
    if (longest <= 0) {
        return 0.0;
    }
    return std::clamp((firstEnd - lastStart) / longest, 0.0, 1.0);
}

std::string copyName(size_t index, const CorePlace& place)
{
    std::string name = "copy " + std::to_string(index + 1);
    if (place.core >= 0) {
        name += " (core " + std::to_string(place.core) + ")";
    }
    return name;
}

RunRecord combineCopies(std::vector<CopyRecord> copies)
{
    if (copies.size() == 1) {
        RunRecord run = copies.front().run;
        run.copies = std::move(copies);
        return run;
    }
    RunRecord run;
    const RunRecord& first = copies.front().run;
    run.repetition = first.repetition;
    run.commandLine = first.commandLine;
    run.ended = true;
    run.finalFigure = 0;
    double start = copies.front().startOffset;
    double end = endOf(copies.front());
    const CopyRecord* failed = nullptr;
    bool interrupted = false;
    for (const CopyRecord& copy : copies) {
        start = std::min(start, copy.startOffset);
        end = std::max(end, endOf(copy));
        run.ended = run.ended && copy.run.ended;
        if (run.exitCode == 0) {
            run.exitCode = copy.run.exitCode;
        }
        if (!run.header) {
            run.header = copy.run.header;
        }
        // The sum needs every copy's figure.
        if (run.finalFigure && copy.run.finalFigure) {
            *run.finalFigure += *copy.run.finalFigure;
        } else {
            run.finalFigure.reset();
        }
        if (isFailure(copy.run.outcome) && (failed == nullptr || endOf(copy) < endOf(*failed))) {
            failed = &copy;
        }
        interrupted = interrupted || copy.run.outcome == Outcome::Interrupted;
    }
    run.seconds = end - start;
    if (failed != nullptr) {
        run.outcome = failed->run.outcome;
        run.detail = copyName(static_cast<size_t>(failed - copies.data()), failed->place) + ": "
                     + (failed->run.detail.empty() ? outcomeName(failed->run.outcome) : failed->run.detail);
    } else if (interrupted) {
        run.outcome = Outcome::Interrupted;
        run.detail = "stopped with the sweep";
    } else {
        run.outcome = Outcome::Ok;
    }
    run.overlap = overlapOf(copies);
    run.copies = std::move(copies);
    return run;
}

double loadedOverlap(const std::vector<CopyRecord>& copies, int probeSeconds)
{
    const double probeEnd = endOf(copies.front());
    const double stepsStart = std::max(copies.front().startOffset, probeEnd - probeSeconds);
    double from = stepsStart;
    double to = probeEnd;
    for (size_t i = 1; i < copies.size(); ++i) {
        from = std::max(from, copies[i].startOffset);
        to = std::min(to, endOf(copies[i]));
    }
    return probeEnd > stepsStart ? std::clamp((to - from) / (probeEnd - stepsStart), 0.0, 1.0) : 0.0;
}

RunRecord combineLoadedRun(std::vector<CopyRecord> copies, int probeSeconds)
{
    const RunRecord probe = copies.front().run;
    RunRecord run = combineCopies(std::move(copies));
    run.finalFigure = probe.finalFigure;
    run.periodic = probe.periodic;
    run.errLines = probe.errLines;
    run.header = probe.header;
    run.commandLine = probe.commandLine;
    run.overlap = loadedOverlap(run.copies, probeSeconds);
    run.loadFigure = 0;
    for (size_t i = 1; i < run.copies.size(); ++i) {
        const std::optional<long long>& figure = run.copies[i].run.finalFigure;
        run.loadFigure = run.loadFigure && figure ? std::optional<long long>(*run.loadFigure + *figure) : std::nullopt;
    }
    return run;
}

std::optional<double> perCopyMedian(const CaseResult& result)
{
    if (!result.aggregate.median) {
        return std::nullopt;
    }
    return *result.aggregate.median / result.spec.copies;
}

std::optional<double> loadMedian(const CaseResult& result)
{
    std::vector<long long> sums;
    for (const RunRecord& run : result.runs) {
        if (run.loadFigure && run.finalFigure) {
            sums.push_back(*run.loadFigure);
        }
    }
    if (sums.empty()) {
        return std::nullopt;
    }
    std::sort(sums.begin(), sums.end());
    const size_t middle = sums.size() / 2;
    return sums.size() % 2 == 1 ? static_cast<double>(sums[middle]) : (sums[middle - 1] + sums[middle]) / 2.0;
}

double lowestOverlap(const CaseResult& result)
{
    double lowest = 1.0;
    for (const RunRecord& run : result.runs) {
        lowest = run.finalFigure ? std::min(lowest, run.overlap) : lowest;
    }
    return lowest;
}

std::optional<double> scalingEfficiency(const std::vector<CaseResult>& cases, const CaseResult& result)
{
    CaseSpec single = result.spec;
    single.copies = 1;
    for (const CaseResult& candidate : cases) {
        if (sameCase(candidate.spec, single) && candidate.aggregate.median && result.aggregate.median
            && *candidate.aggregate.median > 0) {
            return *result.aggregate.median / (result.spec.copies * *candidate.aggregate.median);
        }
    }
    return std::nullopt;
}

int lowOverlapRuns(const CaseResult& result)
{
    int count = 0;
    for (const RunRecord& run : result.runs) {
        count += run.finalFigure && run.overlap < lowOverlap ? 1 : 0;
    }
    return count;
}

int errLineCount(const RunRecord& run)
{
    if (run.copies.size() < 2) {
        return static_cast<int>(run.errLines.size());
    }
    int count = 0;
    for (const CopyRecord& copy : run.copies) {
        count += static_cast<int>(copy.run.errLines.size());
    }
    return count;
}

} // namespace host_tool
