#include "platform/posix_entry.h"

#include "platform/posix_signals.h"

#include <cstdio>
#include <string>
#include <vector>

namespace posix_entry {

int runProgram(int argc, char** argv, const char* program, int (*run)(char* commandLine),
               const char* const& refusal)
{
    posix_signals::installStopHandlers();
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');
    const int exitCode = run(commandLine.data());
    if (refusal != nullptr) {
        // Silent in the report sense: no file. One line so that a person at a
        // terminal can tell why nothing happened.
        std::fprintf(stderr, "%s: refused: %s\n", program, refusal);
    }
    return exitCode;
}

} // namespace posix_entry
