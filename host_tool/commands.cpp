#include "commands.h"

#include "compare.h"
#include "compare_json.h"
#include "plot.h"
#include "results_json.h"

#include <cstdio>

namespace host_tool {

int compareCommand(const CompareOptions& options)
{
    ResultsFile older;
    ResultsFile newer;
    std::string error;
    if (!loadResultsFile(options.oldPath, older, error) || !loadResultsFile(options.newPath, newer, error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        return 2;
    }
    const Comparison comparison = compareResults(older, newer, options.thresholdPercent, options.alpha);
    std::fputs(comparison.table.c_str(), stdout);
    if (!options.jsonPath.empty()
        && !writeTextFile(options.jsonPath, comparisonToJson(comparison).dump(2) + "\n", error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        return 2;
    }
    return comparison.slowdown ? 1 : 0;
}

int plotCommand(const PlotOptions& options)
{
    std::vector<ResultsFile> files;
    for (const std::string& path : options.inputPaths) {
        ResultsFile results;
        std::string error;
        if (!loadResultsFile(path, results, error)) {
            std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
            return 2;
        }
        files.push_back(results);
    }
    std::string message;
    const int exitCode = plotResults(files, options.outputPath, message);
    if (exitCode != 0) {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    return exitCode;
}

} // namespace host_tool
