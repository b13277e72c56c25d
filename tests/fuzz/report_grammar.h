#pragma once
// The report grammar read a second way, byte by byte and without regular
// expressions, so that the fuzz target can hold the host library's checker
// against it.
#include "host/report_check.h"

#include <string>
#include <vector>

struct GrammarReading {
    bool valid = false;
    bool memoryFailure = false;
    bool crlf = false;
    std::string architecture;
    std::string notice;
    std::string processorName;
    std::string signature;
    std::string modeLabel;
    std::vector<module_host::ResultLine> results;
};

GrammarReading readByGrammar(const std::string& bytes, module_host::TestFamily family);
