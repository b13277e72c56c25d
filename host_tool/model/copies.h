#pragma once
// A run of several module copies at once, judged as one: its figure is the
// sum of the copies' final figures, it fails when any copy fails, and its
// overlap says how far the copies ran at the same time.
#include "host_tool/model/results.h"

#include <optional>
#include <string>
#include <vector>

namespace host_tool {

// The share of the longest copy's time during which every copy ran: the
// time from the last start to the first end, over the longest copy's
// seconds; 1 for a single copy, 0 when no moment had them all running.
double overlapOf(const std::vector<CopyRecord>& copies);

// The run made of these copies (at least one): a single copy's own record;
// for several, the sum of their final figures when every copy has one, the
// outcome and detail of the copy that failed first (named with its core),
// or interrupted when the sweep stopped them. The copies are kept in it.
RunRecord combineCopies(std::vector<CopyRecord> copies);

// A loaded LAT case's loaders start when the probe has built its chain, and
// run this much longer than its steps: their own preparation, which takes
// well under a second at 1 GB.
constexpr int loaderLeadSeconds = 1;

// The share of the probe's timed steps (its last probeSeconds) during which
// every loader ran.
double loadedOverlap(const std::vector<CopyRecord>& copies, int probeSeconds);

// A loaded LAT run: the probe (the first copy) and its loaders, judged as
// combineCopies judges copies, with the probe's figures as the run's, the
// sum of the loaders' final figures as its load figure and loadedOverlap as
// its overlap.
RunRecord combineLoadedRun(std::vector<CopyRecord> copies, int probeSeconds);

// The ERR=1 lines of a run, over all its copies.
int errLineCount(const RunRecord& run);

// A case's median over its count of copies: what one copy got; empty
// without a median.
std::optional<double> perCopyMedian(const CaseResult& result);

// A loaded LAT case's loaders: the median of the sums of its runs with a
// probe figure and a load figure; empty without one.
std::optional<double> loadMedian(const CaseResult& result);

// The lowest overlap of a case's runs with a figure; 1 without one.
double lowestOverlap(const CaseResult& result);

// How far k copies of a case came to k times what one copy of it got:
// aggregate(k) / (k x aggregate(1)), from the medians of the case with k
// copies and of the same case with one; empty without both medians.
std::optional<double> scalingEfficiency(const std::vector<CaseResult>& cases, const CaseResult& result);

// The runs of a case with a figure whose copies overlapped less than
// lowOverlap.
int lowOverlapRuns(const CaseResult& result);

// "copy 2 (core 1)", "copy 1" when not pinned.
std::string copyName(size_t index, const CorePlace& place);

} // namespace host_tool
