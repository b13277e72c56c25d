#pragma once
// The module's tests, instruction sets and size tables, tarne_latency's
// latency probe beside them, and the list of cases a sweep runs.
#include <string>
#include <vector>

namespace host_tool {

// Lat is tarne_latency's probe: no instruction set, the RAM sizes, a figure
// in picoseconds (its report's two decimals of nanoseconds, kept whole).
enum class Test { Cpu, Cache, Ram, Lat };
enum class InstructionSet { Sse, Sse2, Amd3dnow };

const std::vector<Test>& allTests();
const std::vector<InstructionSet>& allSets();

const char* testWord(Test test);               // "CPU", "CACHE", "RAM", "LAT"
const char* setWord(InstructionSet set);       // the module's word: "SSE", "SSE2", "3DNOW"
const char* setLabel(InstructionSet set);      // as the report's Mode line: "SSE", "SSE2", "3DNow"
bool testFromWord(const std::string& word, Test& test);           // any letter case
bool setFromWord(const std::string& word, InstructionSet& set);   // any letter case; "3DNow" too

const char* resultKey(Test test); // "MF", "AV" or "AVNS"
const char* unitName(Test test);  // "MFLOP/s", "MB/s" or "ps"

// A latency is better the lower it is; every other figure the higher.
bool lowerIsBetter(Test test);
// A ratio of two figures of the test (one over another) as a ratio of
// speeds: below 1 the first is the worse, whichever way the figure runs.
double speedRatio(Test test, double ratio);

// The sizes in KB the module runs for a test: 4 KB to 4 MB for CACHE, to
// 1 GB for RAM and LAT, powers of two; none for CPU.
std::vector<int> sizeTable(Test test);

// "4K", "64K", "1M", "1G".
std::string sizeLabel(int sizeKb);

struct CaseSpec {
    Test test = Test::Cpu;
    InstructionSet set = InstructionSet::Sse; // LAT has none: always Sse, never shown
    int sizeKb = 0; // 0 for CPU
    int copies = 1; // module copies run at once, each on a core of its own
    // LAT under load: copies of the module's RAM test (SSE2, over
    // loadSizeKb) run beside the probe, each on a core of its own; 0: none.
    int load = 0;
    int loadSizeKb = 0; // 0 without load
};

bool sameCase(const CaseSpec& a, const CaseSpec& b);
std::string caseName(const CaseSpec& spec); // "RAM SSE2 64K", "CPU SSE", "RAM SSE2 16M x2" for two copies, "LAT 64K",
                                            // "LAT 256M load 2" beside two loaders

// What a loader of a loaded LAT case runs: RAM SSE2 over its load size.
CaseSpec loaderCase(const CaseSpec& spec);

// The size words of the command line: sizes ("64K", "1M", "1G", a bare
// number of KB), ranges ("4K..4M") and "all". Fills the sizes in KB, sorted
// and without repeats, or sets everySize for "all"; false with a message
// for a word that is none of these.
struct SizeRequest {
    bool everySize = false;
    std::vector<int> sizesKb;
};
bool parseSizeWords(const std::vector<std::string>& words, SizeRequest& request, std::string& error);

// Every case of tests x sets x sizes (LAT once a size, with no set), each
// test with the requested sizes that its table holds; false with a message when a size is in no table of
// the tests or a CACHE or RAM test is left without a size.
bool planCases(const std::vector<Test>& tests, const std::vector<InstructionSet>& sets,
               const SizeRequest& sizes, std::vector<CaseSpec>& cases, std::string& error);

} // namespace host_tool
