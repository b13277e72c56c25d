#pragma once

#include <cstdint>
#include <functional>

// Seams around the kernels' timed loops. The test program is linked with the
// linker's --wrap for each loop, so the kernels call the functions here,
// which call the real loop; that needs a linker that wraps (ELF builds).
namespace seam {

struct CpuLoops {
    // Scratch rows 0-4 become 0, 1, 1, 1, 0 before the loop: x <- (x * 1) * 1
    // + 1 + 0, so every half iteration adds exactly 1 to each accumulator.
    bool counting = false;
    // After the loop of this call (0-based), lane spoilLane of row spoilRow
    // becomes 2x + 1, a value no faulty accumulator could hide in rounding.
    int32_t spoilCall = -1;
    int32_t spoilRow = 0;
    int32_t spoilLane = 0;
    int32_t calls = 0;
};

extern CpuLoops cpuLoops;

// Runs right before the real read block of a RAM kernel, after any write block.
extern std::function<void()> beforeRamRead;

void reset();

} // namespace seam
