// As the module's POSIX entry: the arguments joined with single blanks, as a
// Windows host's command line would arrive, and one line on standard error
// for a refused start.
#include "latency/latency_main.h"
#include "platform/posix_signals.h"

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
    const int exitCode = latencyMain(commandLine.data());
    if (latencyRefusal != nullptr) {
        std::fprintf(stderr, "tarne_latency: refused: %s\n", latencyRefusal);
    }
    return exitCode;
}
