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

// The readers of option values, shared with tarne_latency, which takes the
// same option words. readDecimal reads like "%d" (saturating at the 32-bit
// range; false when no digit can be read); readPath like "%s", into a buffer
// of reportPathSize characters; chooseSize gives the first of count sizes of
// at least requestedKb, or the last one.
bool readDecimal(const char* text, int32_t& value);
void readPath(const char* text, char* path);
int32_t chooseSize(const int32_t* sizes, int32_t count, int32_t requestedKb);

// Reads the options, the test word and the instruction-set word into the run
// configuration and sets the duration and the block count. Returns a refusal
// reason, or nullptr.
const char* readRunConfig(const CommandWords& words);
