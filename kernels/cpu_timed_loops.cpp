// The CPU kernels' timed loops, as exact instruction sequences.
//
// Registers: accumulators 0-3 in xmm0-xmm3 (mm0-mm3), the multipliers
// 0.6/a and 0.5*a in xmm4 and xmm5, the addends -0.7*a and 1.4*a in xmm6 and
// xmm7. Each half of the body issues one operation for the four accumulators
// in turn before the next operation; the body touches no memory.
#include "kernels/cpu_timed_loops.h"

#include "kernels/timed_loop.h"

#define CPU_HALF_BODY(MUL, ADD, R)                                                       \
    MUL " " R "4, " R "0\n\t" MUL " " R "4, " R "1\n\t" MUL " " R "4, " R "2\n\t"           \
    MUL " " R "4, " R "3\n\t" MUL " " R "5, " R "0\n\t" MUL " " R "5, " R "1\n\t"           \
    MUL " " R "5, " R "2\n\t" MUL " " R "5, " R "3\n\t" ADD " " R "6, " R "0\n\t"           \
    ADD " " R "6, " R "1\n\t" ADD " " R "6, " R "2\n\t" ADD " " R "6, " R "3\n\t"           \
    ADD " " R "7, " R "0\n\t" ADD " " R "7, " R "1\n\t" ADD " " R "7, " R "2\n\t"           \
    ADD " " R "7, " R "3\n\t"

// MOVE loads and stores a row of ROW bytes; rows 0-4 of the scratch.
#define CPU_LOOP(MOVE, MUL, ADD, R, ROW)                                                 \
    MOVE " 0(%[scratch]), " R "0\n\t"                                                     \
    MOVE " " R "0, " R "1\n\t"                                                            \
    MOVE " " R "0, " R "2\n\t"                                                            \
    MOVE " " R "0, " R "3\n\t"                                                            \
    MOVE " 1*" ROW "(%[scratch]), " R "4\n\t"                                             \
    MOVE " 2*" ROW "(%[scratch]), " R "5\n\t"                                             \
    MOVE " 3*" ROW "(%[scratch]), " R "6\n\t"                                             \
    MOVE " 4*" ROW "(%[scratch]), " R "7\n\t"                                             \
    ".p2align 4\n"                                                                        \
    "1:\n\t"                                                                              \
    CPU_HALF_BODY(MUL, ADD, R)                                                            \
    CPU_HALF_BODY(MUL, ADD, R)                                                            \
    "dec %[count]\n\t"                                                                    \
    "jnz 1b\n\t"                                                                          \
    MOVE " " R "0, 0(%[scratch])\n\t"                                                     \
    MOVE " " R "1, 1*" ROW "(%[scratch])\n\t"                                             \
    MOVE " " R "2, 2*" ROW "(%[scratch])\n\t"                                             \
    MOVE " " R "3, 3*" ROW "(%[scratch])\n\t"

KERNEL_LOOP __attribute__((target("sse"))) void cpuLoopSse(float* scratch, int32_t iterations)
{
    asm volatile(CPU_LOOP("movaps", "mulps", "addps", "%%xmm", "16")
                 : [count] "+r"(iterations)
                 : [scratch] "r"(scratch)
                 : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "memory", "cc");
}

KERNEL_LOOP __attribute__((target("sse2"))) void cpuLoopSse2(double* scratch, int32_t iterations)
{
    asm volatile(CPU_LOOP("movapd", "mulpd", "addpd", "%%xmm", "16")
                 : [count] "+r"(iterations)
                 : [scratch] "r"(scratch)
                 : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "memory", "cc");
}

// FEMMS before the first MMX load and after the last store, so that the x87
// work around the loop finds a clean register state.
KERNEL_LOOP __attribute__((target("3dnow"))) void cpuLoop3dnow(float* scratch, int32_t iterations)
{
    asm volatile("femms\n\t" CPU_LOOP("movq", "pfmul", "pfadd", "%%mm", "8") "femms\n\t"
                 : [count] "+r"(iterations)
                 : [scratch] "r"(scratch)
                 : "mm0", "mm1", "mm2", "mm3", "mm4", "mm5", "mm6", "mm7", "memory", "cc");
}
