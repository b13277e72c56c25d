#include "host_tool/sweep/run_settings.h"

#include "host_tool/machine/system_facts.h"

#include "host/module_location.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace host_tool {

void completeRunSettings(RunSettings& settings)
{
    std::error_code problem;
    settings.modulePath = settings.modulePath.empty() ? module_host::moduleNextToThisProgram()
                                                      : fs::absolute(settings.modulePath, problem).string();
    if (settings.marker.empty()) {
        settings.marker = TARNE_MARKER_WORD;
    }
    settings.scratchFolder = (fs::temp_directory_path() / ("tarne_host-" + std::to_string(thisProcessId()))).string();
}

} // namespace host_tool
