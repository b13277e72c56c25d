#pragma once
// The POSIX entry of the module and of tarne_latency: the stop signals held
// for the program's own looks, the arguments joined with single blanks as a
// Windows host's command line would arrive, and one line on standard error
// for a refused start.

namespace posix_entry {

// Runs run on the joined command line and returns its exit code. refusal is
// read once run has returned: where it is not nullptr, the start was refused,
// and "<program>: refused: <refusal>" goes to standard error.
int runProgram(int argc, char** argv, const char* program, int (*run)(char* commandLine),
               const char* const& refusal);

} // namespace posix_entry
