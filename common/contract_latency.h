#pragma once
// The fixed text of tarne_latency's report: the program writes it and its
// tests read it, as a host would. It follows the module's conventions
// (contract_report.h: the system summary, the parameter section, key=value
// result lines, ERR=1 and MEM ERR=1, whose constants it shares).

#include <cstdint>

namespace contract {

// The title: latencyTitleOpening, the architecture (architecture32 or
// architecture64), titleClosing.
constexpr char latencyTitleOpening[] = "VANTORIX TARNE_LATENCY1 v1.0 (";

constexpr char latencyNoticeLine[] =
    "Load-to-use latency of a random chain through every cache line: NS in nanoseconds; CY in TSC cycles.";

// The parameter section after paramsLine, one key=value line each.
constexpr char sizeKey[] = "Size";       // the buffer in KB
constexpr char linesKey[] = "Lines";     // the chain's length: the buffer's cache lines
constexpr char pagesKey[] = "Pages";     // what backs the buffer: pagesSmall, pagesHuge or pagesMixed
constexpr char hugeKbKey[] = "HugeKB";   // KB of the buffer in huge pages, as the system counts them
constexpr char cyclesKey[] = "Cycles";   // cyclesTsc where the TSC is invariant, else cyclesNone
constexpr char pagesSmall[] = "4K";
constexpr char pagesHuge[] = "2M";
constexpr char pagesMixed[] = "4K+2M";
constexpr char cyclesTsc[] = "TSC";
constexpr char cyclesNone[] = "none";

// Result lines: per one-second step NS (and CY where Cycles=TSC), two
// decimals; the final line AVNS over every step, after AVCY where Cycles=TSC.
constexpr char nanosecondsKey[] = "NS";
constexpr char cyclesPerLoadKey[] = "CY";
constexpr char averageCyclesKey[] = "AVCY";
constexpr char averageNanosecondsKey[] = "AVNS";

constexpr int32_t cacheLineBytes = 64; // the chain's stride: one load per line

} // namespace contract
