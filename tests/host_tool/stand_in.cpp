/*
 * Builds shell scripts that take the module's place for chosen command lines, and the report text
 * they write. The script finds the report's path as the word after F, then either runs the special
 * commands or replaces itself with the real module, passing all arguments on.
 */
#include "stand_in.h"

#include <filesystem>
#include <fstream>

std::string writeStandIn(const ScratchDir& dir, const std::string& words, const std::string& special)
{
    const std::string path = dir.file("stand-in.sh");
    std::ofstream script(path);
    // The spaces around $* let the words match whole at either end: "K 4" does not match "K 4096".
    script << "#!/bin/sh\n"
              "report=\nprevious=\n"
              "for word in \"$@\"; do\n"
              "  [ \"$previous\" = F ] && report=$word\n"
              "  previous=$word\n"
              "done\n"
              "case \" $* \" in\n"
              "  *\" " << words << " \"*)\n" << special << "\n    ;;\n"
              "esac\n"
              "exec '" << modulePath() << "' \"$@\"\n";
    // Closed before the path is returned, so that the script is fully written when it is run.
    script.close();
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

std::string fakeReport(const std::string& results)
{
    return "VANTORIX TARNE_MARK1 v7.3 (x86-64)\nA stand-in's notice\n\nCPU : Stand-in (0x00000F00)\nOS : 1.2.3\n"
           "MEMORY : 1000 (free 500)\n\n[Params]\nMode=SSE\n" + results;
}

std::string writeReportCommand(const std::string& text)
{
    // The quoted REPORT keeps the shell from expanding anything in text, which must end with a
    // line end for the closing REPORT to stand alone.
    return "    cat > \"$report\" <<'REPORT'\n" + text + "REPORT\n    exit 0";
}
