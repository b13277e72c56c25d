#pragma once

#include <cstdint>

constexpr int32_t commandLineSize = 1024; // at most 1023 characters
constexpr int32_t maxWordCount = 10;      // words after the tenth are ignored
constexpr int32_t wordSize = 256;         // at most 255 characters a word

struct CommandWords {
    char line[commandLineSize] = {};             // upper-cased
    char lineAsWritten[commandLineSize] = {};    // before upper-casing
    char words[maxWordCount][wordSize] = {};     // upper-cased
    char asWritten[maxWordCount][wordSize] = {}; // the same words as written
    int32_t count = 0;
};

// Upper-cases the command line in place, copies it and splits the copy into
// at most ten words; keeps the words as written beside them. Returns a
// refusal reason, or nullptr.
const char* splitCommandLine(char* commandLine, CommandWords& words);

// Whether word 1 is exactly the marker word.
bool isMarkerWord(const CommandWords& words);

void buildSizeTables();

// Reads the options, the test word and the instruction-set word into the run
// configuration and sets the duration and the block count. Returns a refusal
// reason, or nullptr.
const char* readRunConfig(const CommandWords& words);
