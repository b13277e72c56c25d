#pragma once
// What the end-to-end tests share: command lines with this build's marker
// word, module runs in a scratch directory, and the report they leave.
#include "host/child_process.h"
#include "host/report_check.h"
#include "../support/scratch_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The marker word this build's module expects.
extern const std::string marker;

// Long enough for a short run under Wine on an emulated processor; only
// a run that hangs reaches it.
constexpr double moduleTimeoutSeconds = 120.0;

// The words of a command line, split at blanks.
std::vector<std::string> wordsOf(const std::string& line);

// Starts the module of this build in dir with the given command line; a
// failure says why. Call it through ASSERT_TRUE, so that a failed start ends
// the test. emulator: a program the module runs through (POSIX only).
testing::AssertionResult startModule(module_host::ChildProcess& process, const std::string& line,
                                     const ScratchDir& dir, const std::vector<std::string>& emulator = {});
// The same with the arguments given one by one, for words that hold white space.
testing::AssertionResult startModuleWithArguments(module_host::ChildProcess& process,
                                                  const std::vector<std::string>& arguments, const ScratchDir& dir,
                                                  const std::vector<std::string>& emulator = {});

// The name under which this build stores a report path written on the command
// line: as written on POSIX, upper-cased on Windows.
std::string reportNameAsStored(const std::string& written);

struct RunEnd {
    bool ended = false; // false: still running after the timeout, and killed, or never started
    int exitCode = -1;
};

// Starts the module and waits for its end. A failed start is recorded as a
// test failure and returns ended false, which every caller asserts.
RunEnd runModule(const std::string& line, const ScratchDir& dir, const std::vector<std::string>& emulator = {},
                 double timeoutSeconds = moduleTimeoutSeconds);

RunEnd runModuleWithArguments(const std::vector<std::string>& arguments, const ScratchDir& dir);

// Waits until the report at path shows its complete header, which the module
// flushes as a whole when it has written the Mode line; false on timeout.
bool waitForHeader(const std::string& path, double timeoutSeconds);

void pauseSeconds(double seconds);

// Checks, as gtest expectations, what this build writes into every full
// report: the title's architecture and the line ends.
void expectHeaderOfThisBuild(const module_host::Report& report);
