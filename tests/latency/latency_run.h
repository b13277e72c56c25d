#pragma once
// What the tests of the real tarne_latency share: its runs in a scratch
// folder, and its report read line by line against the formats of
// docs/latency.md.
#include "host/child_process.h"
#include "../support/scratch_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

struct LatencyEnd {
    bool ended = false; // false: killed after the time-out, or never started
    int exitCode = -1;
};

// The program of this build, beside the test program.
std::string latencyProgram();

// Starts tarne_latency in dir with the words of line (the marker word not
// added) and environment (NAME=VALUE).
testing::AssertionResult startLatency(module_host::ChildProcess& process, const std::string& line,
                                      const ScratchDir& dir, const std::vector<std::string>& environment = {});
LatencyEnd runLatency(const std::string& line, const ScratchDir& dir, const std::vector<std::string>& environment = {});

struct LatencyReport {
    bool crlf = false;
    std::string architecture;
    std::map<std::string, std::string> params; // Size, Lines, Pages, HugeKB, Cycles
    std::vector<std::string> nanoseconds;      // NS, one a step
    std::vector<std::string> cycles;           // CY, one a step where Cycles=TSC
    int failures = 0;                          // ERR=1 lines
    std::string averageCycles;                 // AVCY, where Cycles=TSC
    std::string averageNanoseconds;            // AVNS: the final line, when the run completed
    bool memoryFailure = false;                // the whole report is MEM ERR=1
};

// Reads the report and checks every line's form and place; a failure names
// the first line out of place.
testing::AssertionResult readLatencyReport(const std::string& path, LatencyReport& report);
