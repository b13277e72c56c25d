#include "host_tool/sweep/run_settings.h"

#include "host/module_location.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace host_tool {

void completeRunSettings(RunSettings& settings)
{
    std::error_code problem;
    settings.modulePath = settings.modulePath.empty() ? module_host::moduleNextToThisProgram()
                                                      : fs::absolute(settings.modulePath, problem).string();
    settings.latencyPath = settings.latencyPath.empty() ? module_host::latencyNextToThisProgram()
                                                        : fs::absolute(settings.latencyPath, problem).string();
    if (settings.marker.empty()) {
        settings.marker = TARNE_MARKER_WORD;
    }
}

} // namespace host_tool
