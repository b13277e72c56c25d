// The timed loop as an exact instruction sequence: chaseLoadsPerIteration
// loads of the next line's address into the one pointer register, then the
// counter; the loop starts on a 16-byte code boundary.
#include "latency/chase_loop.h"

#include "kernels/timed_loop.h"

KERNEL_LOOP ChainLine* chaseLoop(ChainLine* p, int32_t iterations)
{
    static_assert(offsetof(ChainLine, next) == 0, "the loads read the next line's address at offset 0");
    asm volatile(".p2align 4\n"
                 "1:\n\t"
                 ".rept %c[loads]\n\t"
                 "mov (%[p]), %[p]\n\t"
                 ".endr\n\t"
                 "dec %[count]\n\t"
                 "jnz 1b\n\t"
                 : [p] "+r"(p), [count] "+r"(iterations)
                 : [loads] "i"(chaseLoadsPerIteration)
                 : "memory", "cc");
    return p;
}
