#include "host_tool/model/result_file.h"

namespace host_tool {

std::string unfinishedSweep(const ResultsFile& file)
{
    if (file.interrupted) {
        return "its sweep was stopped before the end";
    }
    if (!file.complete) {
        return "its sweep has not finished (still running, or killed; run --resume continues it)";
    }
    return "";
}

} // namespace host_tool
