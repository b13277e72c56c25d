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

// Splits the command line (splitCommandLine) and checks that its first word
// is exactly the marker word. Returns a refusal reason, or nullptr.
const char* readMarkedWords(char* commandLine, CommandWords& words);

void buildSizeTables();

// What the F, K and T options say; shared with tarne_latency, which takes
// the same option words. Every word is examined, value words included.
struct OptionValues {
    int32_t requestedKb = 0;   // 0 without K; below the smallest size, the smallest
    int32_t durationValue = 0; // 0 without T; below 1 or not a number, 10
};

// Reads the options; F's value goes into reportPath (reportPathSize
// characters, left as it is without F), as written where file names tell
// case apart.
OptionValues readOptionValues(const CommandWords& words, char* reportPath);

// The first of count sizes of at least requestedKb, or the last one.
int32_t chooseSize(const int32_t* sizes, int32_t count, int32_t requestedKb);

// Reads the options, the test word and the instruction-set word into the run
// configuration and sets the duration and the block count. Returns a refusal
// reason, or nullptr.
const char* readRunConfig(const CommandWords& words);
