// tarne_host: a person's front end to the tarne_mark module. It runs sweeps
// of cases with repetitions, shows progress, keeps results as JSON and CSV,
// compares two result files, draws the curves, holds many machines'
// results against each other, checks them against a reference and writes
// them as one HTML page.
#include "host_tool/cli/commands.h"
#include "host_tool/cli/options.h"
#include "host_tool/sweep/stop_request.h"

int main(int argc, char** argv)
{
    CLI::App app{"tarne_host: runs the tarne_mark benchmark module over sweeps of cases (run), compares two result "
                 "files (compare), draws result files (plot), holds many machines' results against each other "
                 "(fleet), makes a reference of healthy machines (reference), checks machines against it (check) "
                 "and writes result files as one HTML page (report)"};
    host_tool::keepRunningWhenOutputCloses();
    host_tool::Options options;
    host_tool::declareOptions(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& problem) {
        // Help is a success; every misuse of the command line is exit code 2.
        return app.exit(problem) == 0 ? 0 : 2;
    }
    if (options.compareCommand->parsed()) {
        return host_tool::compareCommand(options.compare);
    }
    if (options.plotCommand->parsed()) {
        return host_tool::plotCommand(options.plot);
    }
    if (options.fleetCommand->parsed()) {
        return host_tool::fleetCommand(options.fleet);
    }
    if (options.referenceCommand->parsed()) {
        return host_tool::referenceCommand(options.reference);
    }
    if (options.checkCommand->parsed()) {
        return host_tool::checkCommand(options.check);
    }
    if (options.reportCommand->parsed()) {
        return host_tool::reportCommand(options.report);
    }
    std::string commandLine;
    for (int i = 0; i < argc; ++i) {
        commandLine += (i > 0 ? " " : "") + std::string(argv[i]);
    }
    return host_tool::runCommand(options.run, commandLine);
}
