// reference and check: a cluster's health held to the figures of healthy
// machines of each kind.
#include "host_tool/analysis/health_check.h"
#include "host_tool/analysis/reference_json.h"
#include "host_tool/base/file_output.h"
#include "host_tool/cli/commands.h"
#include "host_tool/cli/output_check.h"

#include <cstdio>

namespace host_tool {

namespace {

std::vector<NamedFile> resultInputs(const std::vector<std::string>& paths)
{
    std::vector<NamedFile> inputs;
    for (const std::string& path : paths) {
        inputs.push_back({"result file", path});
    }
    return inputs;
}

} // namespace

int referenceCommand(const ReferenceOptions& options)
{
    const std::vector<std::string> paths = fleetFiles(options.inputPaths);
    if (paths.empty()) {
        std::fprintf(stderr, "tarne_host: no result files (*.json) in the folders given\n");
        return 2;
    }
    std::string error;
    if (!distinctFiles({{"reference", options.outputPath}}, resultInputs(paths), error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        return 2;
    }
    std::vector<std::string> leftOut;
    const Reference reference =
        buildReference(readMachines(paths), options.kind, options.floorPercent, options.spreadFactor, leftOut);
    for (const std::string& why : leftOut) {
        std::fprintf(stderr, "tarne_host: refused: %s\n", why.c_str());
    }
    if (reference.kinds.empty()) {
        std::fprintf(stderr, "tarne_host: no usable result file: no reference written\n");
        return 2;
    }
    std::fputs(referenceTable(reference).c_str(), stdout);
    std::fflush(stdout);
    if (!replaceFile(options.outputPath, referenceToJson(reference).dump(2) + "\n", error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        return 2;
    }
    return 0;
}

int checkCommand(const CheckOptions& options)
{
    const std::vector<std::string> paths = fleetFiles(options.inputPaths);
    if (paths.empty()) {
        std::fprintf(stderr, "tarne_host: no result files (*.json) in the folders given\n");
        return 2;
    }
    std::vector<NamedFile> inputs = resultInputs(paths);
    inputs.push_back({"reference", options.referencePath});
    std::string error;
    if (!distinctFiles({{"JSON", options.jsonPath}}, inputs, error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        return 2;
    }
    Reference reference;
    if (!loadReferenceFile(options.referencePath, reference, error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        return 2;
    }
    const HealthCheck check = checkMachines(reference, options.referencePath, readMachines(paths), options.kind);
    std::fputs(checkTable(check).c_str(), stdout);
    std::fflush(stdout);
    if (!options.jsonPath.empty() && !replaceFile(options.jsonPath, checkToJson(check).dump(2) + "\n", error)) {
        std::fprintf(stderr, "tarne_host: %s\n", error.c_str());
        return 2;
    }
    return checkPassed(check) ? 0 : 1;
}

} // namespace host_tool
