// The quick check's two RAM sizes from the caches a system reports.
#include "host_tool/sweep/quick_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host_tool::CacheLevel;

// Checks how cache descriptions become two RAM block sizes, and how those sizes become run
// settings and a sentence for the user. The first test feeds cache lists through a table; the
// second starts from a fixed pair of sizes, so a wrong size calculation cannot make it fail. All
// sizes are in KB.
struct CachesAndSizes {
    const char* machine;
    std::vector<CacheLevel> caches;
    int insideL2Kb;
    int beyondCachesKb;
};

TEST(QuickCheck, SizesInsideL2AndFarBeyondTheLargestCache)
{
    // The expected values follow half the L2, rounded down to a power of two, and eight times the
    // largest data or unified cache, rounded up: 1280 gives 640, so 512; 49152 gives 393216, so
    // 524288.
    const CachesAndSizes cases[] = {
        {"this workplace's EPYC", {{1, "Data", 48}, {1, "Instruction", 32}, {2, "Unified", 1024}, {3, "Unified", 32768}},
         512, 256 * 1024},
        {"L2 not a power of two", {{1, "Data", 32}, {2, "Unified", 1280}, {3, "Unified", 49152}}, 512, 512 * 1024},
        {"L2 of 256K", {{1, "Data", 32}, {2, "Unified", 256}, {3, "Unified", 8192}}, 128, 64 * 1024},
        {"no L3: L2 the largest", {{1, "Data", 32}, {2, "Unified", 2048}}, 1024, 16 * 1024},
        {"a large L3: capped at the table's 1G", {{2, "Unified", 1024}, {3, "Unified", 786432}}, 512, 1024 * 1024},
        {"an instruction cache larger than the rest counts for nothing",
         {{1, "Data", 32}, {2, "Instruction", 65536}, {2, "Data", 512}}, 256, 4 * 1024},
        {"an L2 tinier than the table's smallest twice", {{2, "Unified", 4}}, 4, 32},
        {"only L1: the fallback inside L2", {{1, "Data", 64}}, 128, 512},
        {"no caches reported", {}, 128, 256 * 1024},
    };
    for (const CachesAndSizes& c : cases) {
        SCOPED_TRACE(c.machine);
        const host_tool::QuickSizes sizes = host_tool::quickCheckSizes(c.caches);
        EXPECT_EQ(sizes.insideL2Kb, c.insideL2Kb);
        EXPECT_EQ(sizes.beyondCachesKb, c.beyondCachesKb);
    }
}

TEST(QuickCheck, SetsItsCasesAndSaysThem)
{
    host_tool::RunSettings settings;
    host_tool::applyQuickCheck(settings, {512, 256 * 1024});
    EXPECT_EQ(settings.tests, (std::vector<std::string>{"cpu", "ram"}));
    EXPECT_EQ(settings.sets, (std::vector<std::string>{"sse2"}));
    // The KB numbers turn into size words here: 512 stays "512K", while 262144 divides by 1024
    // into "256M".
    EXPECT_EQ(settings.sizes, (std::vector<std::string>{"512K", "256M"}));
    EXPECT_EQ(settings.copies, (std::vector<std::string>{"all"}));
    EXPECT_EQ(settings.seconds, 1);
    EXPECT_EQ(settings.repetitions, 3);
    EXPECT_EQ(host_tool::quickCheckText({512, 256 * 1024}),
              "quick check: CPU SSE2, RAM SSE2 512K and 256M, one copy per usable core, 3 runs of 1 s each");
}

} // namespace
