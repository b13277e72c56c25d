#pragma once
// Runs the tarne_host program of this build, as a person or a script would,
// and reads back what it wrote.
#include "tests/support/scratch_dir.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

// The module's marker word of this build.
extern const std::string marker;

// tarne_host, and the module, beside this test program.
std::string toolPath();
std::string modulePath();
std::string latencyPath(); // tarne_latency

struct ToolLaunch {
    ToolLaunch(std::vector<std::string> words) : arguments(std::move(words)) {}

    std::vector<std::string> arguments;   // after the program name
    std::vector<std::string> environment; // NAME=VALUE, set for the tool
    // POSIX only:
    long long addressSpaceBytes = 0; // RLIMIT_AS for the tool and its modules, as `ulimit -v`
    std::string cpus;                // the affinity of the tool and its modules, as `taskset -c 0,1`; "": this one's
};

struct ToolResult {
    bool ended = false; // false: killed at the timeout, or not started (err says why)
    int exitCode = -1;
    std::string out; // standard output
    std::string err; // standard error
};

// Long enough for a sweep of a few one-second runs under Wine on an
// emulated processor; only a hang reaches it.
constexpr double toolTimeoutSeconds = 900.0;

// Runs tarne_host in dir and waits for its end.
ToolResult runTool(const ToolLaunch& launch, const ScratchDir& dir, double timeoutSeconds = toolTimeoutSeconds);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
nlohmann::json readJson(const std::string& path);

// The lines of an output with each run of blanks made one and none at
// either end, so that a table's line can be written down as its words.
std::vector<std::string> squeezedLines(const std::string& out);
