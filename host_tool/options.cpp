#include "options.h"

#include "version.h"

namespace host_tool {

namespace {

void declareRun(CLI::App& run, RunSettings& options)
{
    run.add_option("-t,--tests", options.tests, "Tests: cpu, cache, ram, several separated by commas, or all")
        ->delimiter(',')
        ->check(CLI::IsMember({"cpu", "cache", "ram", "all"}, CLI::ignore_case))
        ->capture_default_str();
    run.add_option("-s,--sets", options.sets,
                   "Instruction sets: sse, sse2, 3dnow, several separated by commas, or all (every set the "
                   "module accepts on this processor)")
        ->delimiter(',')
        ->check(CLI::IsMember({"sse", "sse2", "3dnow", "all"}, CLI::ignore_case))
        ->capture_default_str();
    run.add_option("-k,--sizes", options.sizes,
                   "Working-set sizes of CACHE and RAM: 64K, 1M, 1G, ranges such as 4K..4M, or all; separated "
                   "by commas")
        ->delimiter(',')
        ->capture_default_str();
    run.add_option("-T,--seconds", options.seconds, "Seconds per module run")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    run.add_option("-r,--repetitions", options.repetitions, "Runs per case, taken round-robin over the cases")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    run.add_option("--module", options.modulePath, "The module to run (default: tarne_mark beside tarne_host)");
    run.add_option("--marker", options.marker, "The module's marker word (default: the one this build was "
                                               "configured with)");
    run.add_option("--core", options.core, "Pin every module run to this core")->check(CLI::Range(0, 1023));
    run.add_option("--grace", options.grace,
                   "Seconds a run may last beyond its own before it is stopped and counted as hung")
        ->check(CLI::Range(1.0, 86400.0))
        ->capture_default_str();
    run.add_option("--json", options.jsonPath, "Write the results as JSON to this file");
    run.add_option("--csv", options.csvPath, "Write one line per module run as CSV to this file");
    run.add_option("--plot", options.plotPath, "Draw the results into this PNG file (needs gnuplot)");
    run.add_option("--keep-reports", options.reportsDirectory,
                   "Keep every run's report file in this directory");
    run.add_flag("--require-quiet", options.requireQuiet,
                 "Refuse to run (exit code 2) when a condition seen before the sweep would make the figures "
                 "unreliable, instead of warning");
}

void declareCompare(CLI::App& compare, CompareOptions& options)
{
    compare.add_option("old", options.oldPath, "Results of the earlier run (JSON)")->required();
    compare.add_option("new", options.newPath, "Results of the later run (JSON)")->required();
    compare.add_option("--threshold", options.thresholdPercent,
                       "Exit with 1 when a case's median fell by more than this many per cent")
        ->check(CLI::Range(0.0, 100.0))
        ->capture_default_str();
}

void declarePlot(CLI::App& plot, PlotOptions& options)
{
    plot.add_option("results", options.inputPaths, "Result files (JSON); each adds its own curves")->required();
    plot.add_option("-o,--output", options.outputPath, "The PNG file to write")->required();
}

} // namespace

void declareOptions(CLI::App& app, Options& options)
{
    app.set_version_flag("--version", versionText(), "Print the version and the commit it was built from");
    app.require_subcommand(1);
    options.runCommand = app.add_subcommand("run", "Run the module over a sweep of cases and show the results");
    options.compareCommand = app.add_subcommand("compare", "Compare the medians of two result files");
    options.plotCommand = app.add_subcommand("plot", "Draw figure against working-set size from result files");
    declareRun(*options.runCommand, options.run);
    declareCompare(*options.compareCommand, options.compare);
    declarePlot(*options.plotCommand, options.plot);
}

} // namespace host_tool
