// The CACHE kernels' timed loops, as exact instruction sequences.
//
// Accumulator i is register i. Section s of the group (0.6/a, 0.5*a, -0.7*a,
// 1.4*a) starts SECTION bytes after the previous one, and accumulator i takes
// its vector VEC*i bytes into each section: MUL for sections 0 and 1, ADD for
// sections 2 and 3, each accumulator in turn within a section.
#include "kernels/cache_timed_loops.h"
#include "kernels/timed_loop.h"

#define CACHE_SECTION(OP, R, BASE, VEC)                                                  \
    OP " " BASE "+0*" VEC "(%[group]), " R "0\n\t"                                        \
    OP " " BASE "+1*" VEC "(%[group]), " R "1\n\t"                                        \
    OP " " BASE "+2*" VEC "(%[group]), " R "2\n\t"                                        \
    OP " " BASE "+3*" VEC "(%[group]), " R "3\n\t"                                        \
    OP " " BASE "+4*" VEC "(%[group]), " R "4\n\t"                                        \
    OP " " BASE "+5*" VEC "(%[group]), " R "5\n\t"                                        \
    OP " " BASE "+6*" VEC "(%[group]), " R "6\n\t"                                        \
    OP " " BASE "+7*" VEC "(%[group]), " R "7\n\t"

#define CACHE_LOAD(MOVE, R, VEC)                                                         \
    MOVE " 0*" VEC "(%[operands]), " R "0\n\t"                                            \
    MOVE " 1*" VEC "(%[operands]), " R "1\n\t"                                            \
    MOVE " 2*" VEC "(%[operands]), " R "2\n\t"                                            \
    MOVE " 3*" VEC "(%[operands]), " R "3\n\t"                                            \
    MOVE " 4*" VEC "(%[operands]), " R "4\n\t"                                            \
    MOVE " 5*" VEC "(%[operands]), " R "5\n\t"                                            \
    MOVE " 6*" VEC "(%[operands]), " R "6\n\t"                                            \
    MOVE " 7*" VEC "(%[operands]), " R "7\n\t"

#define CACHE_STORE(MOVE, R, VEC)                                                        \
    MOVE " " R "0, 0*" VEC "(%[out])\n\t"                                                 \
    MOVE " " R "1, 1*" VEC "(%[out])\n\t"                                                 \
    MOVE " " R "2, 2*" VEC "(%[out])\n\t"                                                 \
    MOVE " " R "3, 3*" VEC "(%[out])\n\t"                                                 \
    MOVE " " R "4, 4*" VEC "(%[out])\n\t"                                                 \
    MOVE " " R "5, 5*" VEC "(%[out])\n\t"                                                 \
    MOVE " " R "6, 6*" VEC "(%[out])\n\t"                                                 \
    MOVE " " R "7, 7*" VEC "(%[out])\n\t"

#define CACHE_LOOP(MOVE, MUL, ADD, R, VEC, SECTION)                                      \
    CACHE_LOAD(MOVE, R, VEC)                                                              \
    ".p2align 4\n"                                                                        \
    "1:\n\t"                                                                              \
    CACHE_SECTION(MUL, R, "0*" SECTION, VEC)                                              \
    CACHE_SECTION(MUL, R, "1*" SECTION, VEC)                                              \
    CACHE_SECTION(ADD, R, "2*" SECTION, VEC)                                              \
    CACHE_SECTION(ADD, R, "3*" SECTION, VEC)                                              \
    "dec %[count]\n\t"                                                                    \
    "jnz 1b\n\t"                                                                          \
    CACHE_STORE(MOVE, R, VEC)

KERNEL_LOOP __attribute__((target("sse"))) void cacheLoopSse(const float* operands, const float* group, float* out,
                                                             int32_t iterations)
{
    asm volatile(CACHE_LOOP("movaps", "mulps", "addps", "%%xmm", "16", "128")
                 : [count] "+r"(iterations)
                 : [operands] "r"(operands), [group] "r"(group), [out] "r"(out)
                 : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "memory", "cc");
}

KERNEL_LOOP __attribute__((target("sse2"))) void cacheLoopSse2(const double* operands, const double* group,
                                                               double* out, int32_t iterations)
{
    asm volatile(CACHE_LOOP("movapd", "mulpd", "addpd", "%%xmm", "16", "128")
                 : [count] "+r"(iterations)
                 : [operands] "r"(operands), [group] "r"(group), [out] "r"(out)
                 : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "memory", "cc");
}

// FEMMS before the first MMX load and after the last store.
KERNEL_LOOP __attribute__((target("3dnow"))) void cacheLoop3dnow(const float* operands, const float* group,
                                                                 float* out, int32_t iterations)
{
    asm volatile("femms\n\t" CACHE_LOOP("movq", "pfmul", "pfadd", "%%mm", "8", "64") "femms\n\t"
                 : [count] "+r"(iterations)
                 : [operands] "r"(operands), [group] "r"(group), [out] "r"(out)
                 : "mm0", "mm1", "mm2", "mm3", "mm4", "mm5", "mm6", "mm7", "memory", "cc");
}
