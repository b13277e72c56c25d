#include "host_tool/sweep/set_probe.h"

#include "common/contract_words.h"
#include "host/child_process.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace host_tool {

namespace {

constexpr double probeTimeoutSeconds = 120.0; // a Windows program start under emulation takes a minute

} // namespace

bool probeSets(const std::string& modulePath, const std::string& marker, const std::string& folder,
               std::vector<InstructionSet>& accepted, std::string& error)
{
    accepted.clear();
    std::error_code ignored;
    for (InstructionSet set : allSets()) {
        fs::remove_all(folder, ignored);
        fs::create_directories(folder, ignored);
        module_host::ChildLaunch launch;
        launch.program = modulePath;
        // A folder that does not exist: the report cannot be created.
        launch.arguments = {marker, contract::cpuWord, setWord(set), std::string(1, contract::reportPathOption),
                            "NOFOLDER/REPORT.TXT"};
        launch.workingDirectory = folder;
        launch.errorOutputPath = (fs::path(folder) / "MODULE-STDERR.TXT").string();
        module_host::ChildProcess process;
        int exitCode = -1;
        if (!process.start(launch, error)) {
            error = "cannot start the module " + modulePath + ": " + error;
            return false;
        }
        if (!process.wait(probeTimeoutSeconds, exitCode)) {
            error = "the module did not end when asked whether it runs " + std::string(setLabel(set));
            return false;
        }
        if (exitCode == 1) {
            accepted.push_back(set);
        } else if (exitCode != 0) {
            error = "the module " + modulePath + " ended with exit code " + std::to_string(exitCode)
                    + " when asked whether it runs " + setLabel(set) + " (is it tarne_mark, with marker "
                    + marker + "?)";
            return false;
        }
    }
    fs::remove_all(folder, ignored);
    return true;
}

} // namespace host_tool
