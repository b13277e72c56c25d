#include "shell/command_line.h"

#include "common/bench_mode.h"
#include "common/bench_state.h"
#include "common/contract_words.h"
#include "platform/platform.h"
#include "shell/probe.h"
#include "shell/run_config.h"

#include <climits>
#include <cstring>

RunConfig runConfig;

#ifndef TARNE_MARKER_WORD
#error "TARNE_MARKER_WORD must name the marker word"
#endif

namespace {

const char markerWord[] = TARNE_MARKER_WORD;
static_assert(sizeof markerWord == 8, "the marker word has exactly 7 characters");

bool isSeparator(char c)
{
    return c == ' ' || c == ',';
}

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Whether word begins with keyword; letter case is ignored. A word shorter
// than the keyword does not match.
bool beginsWith(const char* word, const char* keyword)
{
    for (; *keyword != '\0'; ++word, ++keyword) {
        const char w = (*word >= 'a' && *word <= 'z') ? static_cast<char>(*word - 'a' + 'A') : *word;
        if (w != *keyword) {
            return false;
        }
    }
    return true;
}

struct Keyword {
    const char* text;
    int32_t addsToMode;
    int32_t setsDoublePrecision; // -1 leaves it unchanged
    uint8_t RunConfig::*selectedFlag;
};

// Tested in this order; a word is tested against every keyword, so "SSE2"
// matches both SSE and SSE2.
const Keyword keywords[] = {
    {contract::sseWord, 0, 0, &RunConfig::selectedSse},
    {contract::sse2Word, 1, 1, &RunConfig::selectedSse2},
    {contract::amd3dnowWord, 2, 0, &RunConfig::selected3dnow},
    {contract::cpuWord, 0, -1, nullptr},
    {contract::cacheWord, 3, -1, nullptr},
    {contract::ramWord, 6, -1, nullptr},
};

bool keywordSupported(const Keyword& keyword)
{
    if (keyword.selectedFlag == &RunConfig::selectedSse) {
        return cpuProbe.hasSse && cpuProbe.sseUsable;
    }
    if (keyword.selectedFlag == &RunConfig::selectedSse2) {
        return cpuProbe.hasSse2 && cpuProbe.sse2Usable;
    }
    if (keyword.selectedFlag == &RunConfig::selected3dnow) {
        return cpuProbe.has3dnow != 0;
    }
    return true;
}

bool isInstructionSetWord(const char* word)
{
    return beginsWith(word, contract::sseWord) || beginsWith(word, contract::amd3dnowWord);
}

bool isTestWord(const char* word)
{
    return beginsWith(word, contract::cpuWord) || beginsWith(word, contract::cacheWord)
           || beginsWith(word, contract::ramWord);
}

// Reads a decimal integer the way "%d" does: leading white space, an optional
// sign, then digits up to the first other character. Values beyond the 32-bit
// range saturate. Returns false when no digit can be read.
bool readDecimal(const char* text, int32_t& value)
{
    while (isWhiteSpace(*text)) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    if (*text < '0' || *text > '9') {
        return false;
    }
    long long magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (magnitude <= static_cast<long long>(INT_MAX) + 1) {
            magnitude = magnitude * 10 + (*text - '0');
        }
    }
    if (negative) {
        value = magnitude > static_cast<long long>(INT_MAX) + 1 ? INT_MIN : static_cast<int32_t>(-magnitude);
    } else {
        value = magnitude > INT_MAX ? INT_MAX : static_cast<int32_t>(magnitude);
    }
    return true;
}

// Reads the report path the way "%s" does: up to the first white space. A
// value of white space only reads nothing and leaves the path as it was.
void readPath(const char* text, char* path)
{
    while (isWhiteSpace(*text)) {
        ++text;
    }
    if (*text == '\0') {
        return;
    }
    int32_t length = 0;
    while (text[length] != '\0' && !isWhiteSpace(text[length]) && length < reportPathSize - 1) {
        path[length] = text[length];
        ++length;
    }
    path[length] = '\0';
}

} // namespace

// The first table entry of at least requestedKb, or the last one considered.
int32_t chooseSize(const int32_t* sizes, int32_t count, int32_t requestedKb)
{
    for (int32_t i = 0; i < count; ++i) {
        if (sizes[i] >= requestedKb) {
            return sizes[i];
        }
    }
    return sizes[count - 1];
}

const char* splitCommandLine(char* commandLine, CommandWords& words)
{
    if (std::strlen(commandLine) >= static_cast<size_t>(commandLineSize)) {
        return "the command line is longer than 1023 characters";
    }
    std::strcpy(words.lineAsWritten, commandLine);
    // ASCII letters only: bytes above 0x7F stay as they are.
    for (char* c = commandLine; *c != '\0'; ++c) {
        if (*c >= 'a' && *c <= 'z') {
            *c = static_cast<char>(*c - 'a' + 'A');
        }
    }
    std::strcpy(words.line, commandLine);

    words.count = 0;
    const char* c = words.line;
    while (words.count < maxWordCount) {
        while (isSeparator(*c)) {
            ++c;
        }
        if (*c == '\0') {
            break;
        }
        const char* start = c;
        while (*c != '\0' && !isSeparator(*c)) {
            ++c;
        }
        const size_t length = static_cast<size_t>(c - start);
        if (length >= static_cast<size_t>(wordSize)) {
            return "a word is longer than 255 characters";
        }
        std::memcpy(words.words[words.count], start, length);
        words.words[words.count][length] = '\0';
        // Upper-casing moves no byte, so the word sits at the same place in the line as written.
        std::memcpy(words.asWritten[words.count], words.lineAsWritten + (start - words.line), length);
        words.asWritten[words.count][length] = '\0';
        ++words.count;
    }
    if (words.count == 0) {
        return "the command line holds no word";
    }
    return nullptr;
}

const char* readMarkedWords(char* commandLine, CommandWords& words)
{
    if (const char* reason = splitCommandLine(commandLine, words)) {
        return reason;
    }
    if (std::memcmp(words.words[0], markerWord, sizeof markerWord) != 0) {
        return "the first word is not the marker word";
    }
    return nullptr;
}

void buildSizeTables()
{
    for (int32_t i = 0; i < contract::cacheSizeCount; ++i) {
        runConfig.cacheSizesKb[i] = contract::tableSizeKb(i);
    }
    for (int32_t i = 0; i < contract::ramSizeCount; ++i) {
        runConfig.ramSizesKb[i] = contract::tableSizeKb(i);
    }
}

OptionValues readOptionValues(const CommandWords& words, char* reportPath)
{
    OptionValues values;
    for (int32_t j = 0; j + 1 < words.count; ++j) {
        const char* value = words.words[j + 1];
        switch (words.words[j][0]) {
        case contract::reportPathOption:
            // Where file names tell case apart, an upper-cased path could not
            // reach a lower-case folder: the path keeps its case there.
            readPath(platform::fileNamesTellCaseApart ? words.asWritten[j + 1] : value, reportPath);
            break;
        case contract::sizeKbOption:
            readDecimal(value, values.requestedKb);
            if (values.requestedKb < contract::smallestSizeKb) {
                values.requestedKb = contract::smallestSizeKb;
            }
            break;
        case contract::secondsOption:
            readDecimal(value, values.durationValue);
            if (values.durationValue < 1) {
                values.durationValue = 10;
            }
            break;
        default:
            break;
        }
    }
    return values;
}

const char* readRunConfig(const CommandWords& words)
{
    const OptionValues options = readOptionValues(words, runConfig.reportPath);
    const int32_t requestedKb = options.requestedKb;

    // The host names at most one test and one instruction set; more would add
    // up to a mode other than the one meant, or to none at all.
    int32_t testWords = 0;
    int32_t instructionSetWords = 0;
    for (int32_t j = 0; j < words.count; ++j) {
        testWords += isTestWord(words.words[j]) ? 1 : 0;
        instructionSetWords += isInstructionSetWord(words.words[j]) ? 1 : 0;
    }
    if (testWords > 1) {
        return "more than one test word";
    }
    if (instructionSetWords > 1) {
        return "more than one instruction-set word";
    }

    for (int32_t j = 0; j < words.count; ++j) {
        for (const Keyword& keyword : keywords) {
            if (!beginsWith(words.words[j], keyword.text)) {
                continue;
            }
            if (!keywordSupported(keyword)) {
                return "the processor or the system cannot run the instruction set named";
            }
            runConfig.modeNumber += keyword.addsToMode;
            if (keyword.setsDoublePrecision >= 0) {
                runConfig.doublePrecision = keyword.setsDoublePrecision;
            }
            if (keyword.selectedFlag != nullptr) {
                runConfig.*keyword.selectedFlag = 1;
            }
        }
    }
    // Without an instruction-set word the SSE variant runs, so SSE must be usable.
    if (instructionSetWords == 0 && !(cpuProbe.hasSse && cpuProbe.sseUsable)) {
        return "no instruction-set word, and SSE cannot run here";
    }

    runConfig.durationLimit = options.durationValue;

    if (runConfig.modeNumber < firstCacheMode) {
        benchState.blockCount = 1.0;
        return nullptr;
    }
    int32_t chosenKb;
    if (runConfig.modeNumber < firstRamMode) {
        if (requestedKb != 0) {
            runConfig.cacheKb = chooseSize(runConfig.cacheSizesKb, contract::cacheSizeCount, requestedKb);
        }
        chosenKb = runConfig.cacheKb;
    } else {
        if (requestedKb != 0) {
            runConfig.ramKb = chooseSize(runConfig.ramSizesKb, contract::ramSizeCount, requestedKb);
        }
        chosenKb = runConfig.ramKb;
    }
    benchState.blockCount = static_cast<double>(chosenKb / 4);
    if (runConfig.doublePrecision) {
        benchState.blockCount = benchState.blockCount * 0.5;
    }
    return nullptr;
}
