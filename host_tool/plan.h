#pragma once
// The plan of a run: from the test, set and size words of its settings to
// the cases the sweep runs, in order: tests CPU, CACHE, RAM; then sets SSE,
// SSE2, 3DNow!; then sizes ascending.
#include "cases.h"
#include "run_settings.h"

#include <functional>
#include <string>
#include <vector>

namespace host_tool {

// Asked for the sets "all" means: those the module accepts on this
// processor (see probeSets). False with a message when it cannot tell.
using SetProbe = std::function<bool(std::vector<InstructionSet>& accepted, std::string& error)>;

// False with a message for a size word that names no size, a test left
// without a size, a size no chosen test has, a module that accepts no set, or
// --until-cv with fewer than three repetitions or a maximum below them.
bool planRun(const RunSettings& settings, const SetProbe& acceptedSets, std::vector<CaseSpec>& cases,
             std::string& error);

} // namespace host_tool
