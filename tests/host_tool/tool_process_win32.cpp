// Windows: tarne_host through the host library's process starter; the tests
// here read what it writes to files, not its console output.
#include "tool_run.h"

#include "host/module_process.h"

ToolResult runTool(const ToolLaunch& launch, const ScratchDir& dir, double timeoutSeconds)
{
    ToolResult result;
    tarne_host::ModuleLaunch start;
    start.program = toolPath();
    start.arguments = launch.arguments;
    start.workingDirectory = dir.path();
    tarne_host::ModuleProcess process;
    std::string error;
    if (process.start(start, error)) {
        result.ended = process.wait(timeoutSeconds, result.exitCode);
    }
    return result;
}
