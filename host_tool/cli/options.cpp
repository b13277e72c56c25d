#include "host_tool/cli/options.h"

#include "host_tool/base/version.h"
#include "host_tool/machine/noise_guard.h"

namespace host_tool {

namespace {

const char* const keepPlotDataHelp =
    "Keep the picture's gnuplot script (plot.gp) and data files in this folder, to edit and draw again there";

// --quick chooses the cases, their length and the copies itself: an option
// that would choose them too is refused beside it, not silently overridden.
void declareQuick(CLI::App& run, RunSettings& options)
{
    CLI::Option* quick = run.add_flag(
        "--quick", options.quick,
        "The quick check: CPU SSE2, and RAM SSE2 inside the L2 cache and far beyond the last-level cache (256M "
        "where the system reports no caches), one copy per usable core, 3 runs of 1 s; about 20 s. It sets "
        "--tests, --sets, --sizes, --seconds, --repetitions and --copies, and refuses them beside it, as it "
        "refuses --core, --until-cv, --max-repetitions and --warmup");
    for (const char* chosen : {"--tests", "--sets", "--sizes", "--seconds", "--repetitions", "--copies", "--core",
                               "--until-cv", "--max-repetitions", "--warmup"}) {
        quick->excludes(run.get_option(chosen));
    }
}

void declareRun(CLI::App& run, RunSettings& options)
{
    run.add_option("-t,--tests", options.tests,
                   "Tests: cpu, cache, ram, lat (tarne_latency's load-to-use latency over the RAM sizes), several "
                   "separated by commas, or all (cpu, cache and ram)")
        ->delimiter(',')
        ->check(CLI::IsMember({"cpu", "cache", "ram", "lat", "all"}, CLI::ignore_case))
        ->capture_default_str();
    run.add_option("-s,--sets", options.sets,
                   "Instruction sets: sse, sse2, 3dnow, several separated by commas, or all (every set the "
                   "module accepts on this processor)")
        ->delimiter(',')
        ->check(CLI::IsMember({"sse", "sse2", "3dnow", "all"}, CLI::ignore_case))
        ->capture_default_str();
    run.add_option("-k,--sizes", options.sizes,
                   "Working-set sizes of CACHE, RAM and LAT: 64K, 1M, 1G, ranges such as 4K..4M, or all; separated "
                   "by commas")
        ->delimiter(',')
        ->capture_default_str();
    run.add_option("-T,--seconds", options.seconds, "Seconds per module run")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    run.add_option("-r,--repetitions", options.repetitions, "Runs per case, taken round-robin over the cases")
        ->check(CLI::Range(1, 1000))
        ->capture_default_str();
    run.add_option("--until-cv", options.untilCv,
                   "After the repetitions, give the cases whose CV is above this many per cent further rounds, "
                   "until they meet it or reach --max-repetitions")
        ->check(CLI::Range(0.01, 100.0));
    run.add_option("--max-repetitions", options.maxRepetitions, "Runs per case at most, with --until-cv")
        ->check(CLI::Range(3, 1000))
        ->capture_default_str();
    run.add_option("--warmup", options.warmup, "Rounds over every case run first and not recorded")
        ->check(CLI::Range(0, 100))
        ->capture_default_str();
    run.add_option("--module", options.modulePath, "The module to run (default: tarne_mark beside tarne_host)");
    run.add_option("--latency", options.latencyPath,
                   "The latency program the lat cases run (default: tarne_latency beside tarne_host)");
    run.add_option("--marker", options.marker, "The module's marker word (default: the one this build was "
                                               "configured with)");
    run.add_option("--core", options.core, "Pin every module run to this core")->check(CLI::Range(0, 1023));
    run.add_option("--copies", options.copies,
                   "Copies of the module run at once, each pinned to a core of its own, their figures added: "
                   "counts such as 1,2,4, ranges such as 1..8, or all (one per usable core); every case runs "
                   "with every count")
        ->delimiter(',')
        ->capture_default_str();
    run.add_option("--cores", options.cores,
                   "The cores the copies take, in order, such as 0,2 or 4..7 (default: distinct physical cores "
                   "first, spread over packages and NUMA nodes, SMT siblings last)")
        ->delimiter(',');
    run.add_option("--load", options.load,
                   "Run the lat cases under load: this many copies of the module's RAM SSE2 test beside the "
                   "probe, each on a core of its own, started together; counts such as 0,1,2,4 or ranges such "
                   "as 0..4, every lat case with every count")
        ->delimiter(',');
    run.add_option("--load-size", options.loadSize,
                   "The loaders' buffer, such as 256M (default: the quick check's size far beyond the last-level "
                   "cache)");
    run.add_option("--grace", options.grace,
                   "Seconds a run may last beyond its own before it is stopped and counted as hung")
        ->check(CLI::Range(1.0, 86400.0))
        ->capture_default_str();
    run.add_option("--json", options.jsonPath,
                   "Write the results as JSON to this file, kept current after every finished run");
    run.add_option("--resume", options.resumePath,
                   "Continue the unfinished sweep of this results file (killed, or stopped) with the options it "
                   "was started with: only the runs it lacks are made, and the file is kept current as --json "
                   "keeps it");
    run.add_option("--csv", options.csvPath, "Write one line per module run as CSV to this file");
    CLI::Option* plot = run.add_option("--plot", options.plotPath,
                                       "Draw the results into this picture, PNG, SVG or PDF by its extension "
                                       "(needs gnuplot)");
    run.add_option("--keep-plot-data", options.plotDataFolder, keepPlotDataHelp)->needs(plot);
    run.add_option("--keep-reports", options.reportsDirectory,
                   "Keep every run's report file in this directory");
    run.add_flag("--require-quiet", options.requireQuiet,
                 "Refuse to run (exit code 2) when a condition seen before the sweep would make the figures "
                 "unreliable, instead of warning");
    run.add_option("--accept-noise", options.acceptedNoise,
                   "Conditions --require-quiet lets pass, separated by commas: load, swap, governor, boost, "
                   "hypervisor")
        ->delimiter(',')
        ->check(CLI::IsMember(preSweepConditions));
    declareQuick(run, options);
}

void declareCompare(CLI::App& compare, CompareOptions& options)
{
    compare.add_option("old", options.oldPath, "Results of the earlier run (JSON)")->required();
    compare.add_option("new", options.newPath, "Results of the later run (JSON)")->required();
    compare.add_option("--threshold", options.thresholdPercent,
                       "Exit with 1 when a case's median fell by more than this many per cent and the test "
                       "finds it slower (or too few runs leave the medians alone to decide)")
        ->check(CLI::Range(0.0, 100.0))
        ->capture_default_str();
    compare.add_option("--alpha", options.alpha,
                       "Significance level of the test: below it a difference counts as real; the interval of "
                       "the ratio has confidence 1 - alpha")
        ->check(CLI::Range(1e-9, 0.5))
        ->capture_default_str();
    compare.add_option("--json", options.jsonPath, "Write the comparison as JSON to this file");
    compare.add_flag("--same-machine", options.sameMachine,
                     "Refuse (exit code 2) when the two files come from machines with different processors or "
                     "memory, or one of them does not say");
}

void declarePlot(CLI::App& plot, PlotOptions& options)
{
    plot.add_option("results", options.inputPaths, "Result files (JSON); each adds its own curves")->required();
    plot.add_option("-o,--output", options.outputPath, "The picture to write, PNG, SVG or PDF by its extension")
        ->required();
    plot.add_option("--keep-plot-data", options.dataFolder, keepPlotDataHelp);
}

void declareFleet(CLI::App& fleet, FleetOptions& options)
{
    fleet.add_option("results", options.inputPaths, "Result files (JSON), one per machine, or folders of them")
        ->required();
    fleet.add_option("--threshold", options.thresholdPercent,
                     "Flag a machine whose median of a case is more than this many per cent below the fleet's")
        ->check(CLI::Range(0.0, 100.0))
        ->capture_default_str();
    fleet.add_option("--json", options.jsonPath, "Write the fleet's table as JSON to this file");
    fleet.add_option("--csv", options.csvPath, "Write one line per machine and case as CSV to this file");
    CLI::Option* plot = fleet.add_option("--plot", options.plotPath,
                                         "Draw per case every machine's ratio to the fleet's median into this "
                                         "picture, PNG, SVG or PDF by its extension, the slow ones named (needs "
                                         "gnuplot)");
    fleet.add_option("--keep-plot-data", options.plotDataFolder, keepPlotDataHelp)->needs(plot);
}

void declareReference(CLI::App& reference, ReferenceOptions& options)
{
    reference.add_option("results", options.inputPaths,
                         "Result files (JSON) of healthy machines, one per machine, or folders of them")
        ->required();
    reference.add_option("-o,--output", options.outputPath, "The reference file (JSON) to write")->required();
    reference.add_option("--kind", options.kind,
                         "Every machine's kind of machine, instead of its processor and core count");
    reference.add_option("--floor", options.floorPercent,
                         "The narrowest band, in per cent either side of the value")
        ->check(CLI::Range(0.0, 100.0))
        ->capture_default_str();
    reference.add_option("--spread-factor", options.spreadFactor,
                         "The band is the farthest machine's distance from the value times this, where that is "
                         "wider than the floor")
        ->check(CLI::Range(1.0, 100.0))
        ->capture_default_str();
}

void declareCheck(CLI::App& check, CheckOptions& options)
{
    check.add_option("--reference", options.referencePath, "The reference file (JSON) of healthy machines")
        ->required();
    check.add_option("results", options.inputPaths, "Result files (JSON), one per machine, or folders of them")
        ->required();
    check.add_option("--kind", options.kind, "Every machine's kind of machine, instead of its processor and core count");
    check.add_option("--json", options.jsonPath, "Write the check's findings as JSON to this file");
}

void declareReport(CLI::App& report, ReportOptions& options)
{
    report.add_option("results", options.inputPaths,
                      "Result files (JSON): one for its sweep, two for their comparison, three or more (or "
                      "folders of them) for the fleet")
        ->required();
    report.add_option("-o,--output", options.outputPath, "The HTML file to write")->required();
    report.add_option("--baseline", options.baselinePath,
                      "Compare the one result file given with this earlier one (JSON)");
    report.add_flag("--fleet", options.fleet, "Show the files as a fleet, however many they are");
    report.add_option("--threshold", options.thresholdPercent,
                      "Per cent below which a case counts as slower (comparison, default 5) or a machine as slow "
                      "(fleet, default 10)")
        ->check(CLI::Range(0.0, 100.0));
    report.add_option("--alpha", options.alpha, "Significance level of the comparison's test")
        ->check(CLI::Range(1e-9, 0.5))
        ->capture_default_str();
}

} // namespace

void declareOptions(CLI::App& app, Options& options)
{
    app.set_version_flag("--version", versionText(), "Print the version and the commit it was built from");
    app.require_subcommand(1);
    options.runCommand = app.add_subcommand("run", "Run the module over a sweep of cases and show the results");
    options.compareCommand = app.add_subcommand("compare", "Compare two result files case by case: medians, a rank test and a verdict");
    options.plotCommand = app.add_subcommand("plot", "Draw figure against working-set size from result files");
    options.fleetCommand =
        app.add_subcommand("fleet", "Compare many machines' result files: each machine against the fleet's median");
    declareRun(*options.runCommand, options.run);
    declareCompare(*options.compareCommand, options.compare);
    declarePlot(*options.plotCommand, options.plot);
    options.referenceCommand = app.add_subcommand(
        "reference", "Make a reference from healthy machines' result files: per kind of machine and case a value "
                     "and a band");
    options.checkCommand = app.add_subcommand(
        "check", "Check machines' result files against the reference of their kind: each case within its band");
    declareFleet(*options.fleetCommand, options.fleet);
    declareReference(*options.referenceCommand, options.reference);
    declareCheck(*options.checkCommand, options.check);
    options.reportCommand = app.add_subcommand(
        "report", "Write one HTML page of result files: a sweep, a comparison of two or a fleet, with charts");
    declareReport(*options.reportCommand, options.report);
}

} // namespace host_tool
