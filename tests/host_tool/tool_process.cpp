#include "tool_process.h"

module_host::ChildLaunch toolLaunch(const ToolLaunch& launch, const ScratchDir& dir, const std::string& outPath,
                                   const std::string& errPath)
{
    module_host::ChildLaunch start;
    start.program = toolPath();
    start.arguments = launch.arguments;
    start.workingDirectory = dir.path();
    start.outputPath = outPath;
    start.errorOutputPath = errPath;
    start.environment = launch.environment;
#ifndef _WIN32
    start.ownProcessGroup = true;
    if (launch.addressSpaceBytes > 0) {
        // As `ulimit -v`, for the tool and every module it starts.
        start.emulator = {"prlimit", "--as=" + std::to_string(launch.addressSpaceBytes)};
    }
    if (!launch.cpus.empty()) {
        // A machine of fewer cores, as the tool counts its usable ones.
        start.emulator.insert(start.emulator.end(), {"taskset", "-c", launch.cpus});
    }
#endif
    return start;
}

ToolResult runTool(const ToolLaunch& launch, const ScratchDir& dir, double timeoutSeconds)
{
    ToolResult result;
    const std::string outPath = dir.file("tool-stdout.txt");
    const std::string errPath = dir.file("tool-stderr.txt");
    module_host::ChildProcess process;
    std::string error;
    if (process.start(toolLaunch(launch, dir, outPath, errPath), error)) {
        result.ended = process.wait(timeoutSeconds, result.exitCode);
    } else {
        result.err = "cannot start tarne_host: " + error;
        return result;
    }
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}
