// The POSIX entry forms the command line by joining the arguments with single
// blanks, as a Windows host's command line would arrive.
#include "platform/posix_signals.h"
#include "shell/module_main.h"
#include "shell/start_module.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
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
    const int exitCode = moduleMain(nullptr, nullptr, commandLine.data(), 0);
    if (startRefusal != nullptr) {
        // Silent in the report sense: no file. One line so that a person at a
        // terminal can tell why nothing happened.
        std::fprintf(stderr, "tarne_mark: refused: %s\n", startRefusal);
    }
    return exitCode;
}
