#include "host_tool/model/results.h"

namespace host_tool {

namespace {

struct OutcomeName {
    Outcome outcome;
    const char* name;
};

const OutcomeName outcomeNames[] = {
    {Outcome::Ok, "ok"},
    {Outcome::VerificationErrors, "verification-errors"},
    {Outcome::Refused, "refused"},
    {Outcome::MemoryError, "memory-error"},
    {Outcome::ReportRejected, "report-rejected"},
    {Outcome::Hung, "hung"},
    {Outcome::Failed, "failed"},
    {Outcome::Interrupted, "interrupted"},
};

} // namespace

bool isFailure(Outcome outcome)
{
    return outcome != Outcome::Ok && outcome != Outcome::Interrupted;
}

const char* outcomeName(Outcome outcome)
{
    for (const OutcomeName& entry : outcomeNames) {
        if (entry.outcome == outcome) {
            return entry.name;
        }
    }
    return "";
}

bool outcomeFromName(const std::string& name, Outcome& outcome)
{
    for (const OutcomeName& entry : outcomeNames) {
        if (entry.name == name) {
            outcome = entry.outcome;
            return true;
        }
    }
    return false;
}

} // namespace host_tool
