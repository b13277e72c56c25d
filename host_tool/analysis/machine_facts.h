#pragma once
// The facts of a result file that tell machines and builds apart, by name:
// processor, cores (logical), microcode, memory, os, kernel, governor, boost,
// hypervisor, module and pinning. compare names those in which two files
// differ; fleet names those in which a slow machine differs from the fleet;
// reference and check tell kinds of machine apart by processor and cores.
#include "host_tool/model/result_file.h"

#include <optional>
#include <string>
#include <vector>

namespace host_tool {

// The fact as text ("AMD EPYC", "24 GiB", "core 3"), or nothing where the
// file does not say.
std::optional<std::string> machineFact(const ResultsFile& file, const std::string& name);

struct FactDifference {
    std::string name;
    std::optional<std::string> older; // as each file says it
    std::optional<std::string> newer;
};

// The facts named in which the two files differ; a fact one file states and
// the other does not counts as a difference, one neither states does not.
std::vector<FactDifference> differingFacts(const ResultsFile& older, const ResultsFile& newer,
                                           const std::vector<std::string>& names);

} // namespace host_tool
