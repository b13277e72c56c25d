#pragma once
// Result files built from a fuzzer's bytes: a valid file of either version
// as tarne_host writes it, then, as the bytes ask, mutated (a value
// replaced by one of another type or out of range, a member taken away,
// deep nesting) and cut short, so that the reader is reached at every
// field rather than stopped at the first brace.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GrammarCase {
    std::string name;   // as caseName gives it: "RAM SSE2 64K x2"
    bool hasMedian;
    double median;
    std::vector<double> figures; // the runs' final figures
};

struct GrammarFile {
    std::string text;
    bool valid = false;              // neither mutated nor cut: it must load as built
    std::vector<GrammarCase> cases;  // as built, before any mutation
};

GrammarFile buildResultsFile(const uint8_t* data, std::size_t size);
