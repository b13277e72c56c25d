// The RAM kernels' timed loops, as exact instruction sequences.
//
// Register k holds window vector k (write block) or accumulator k (read
// block); VEC is the vector width in bytes. The store loop, the read loop and
// the sequences that lead into them start on 16-byte code boundaries. Stores
// are ordinary ones through the caches; there is no prefetch.
#include "kernels/ram_timed_loops.h"
#include "kernels/timed_loop.h"

// MOVE register k <- [BASE + k*VEC], k = 0..7.
#define RAM_LOAD8(MOVE, R, BASE, VEC)                                                    \
    MOVE " 0*" VEC "(" BASE "), " R "0\n\t"                                               \
    MOVE " 1*" VEC "(" BASE "), " R "1\n\t"                                               \
    MOVE " 2*" VEC "(" BASE "), " R "2\n\t"                                               \
    MOVE " 3*" VEC "(" BASE "), " R "3\n\t"                                               \
    MOVE " 4*" VEC "(" BASE "), " R "4\n\t"                                               \
    MOVE " 5*" VEC "(" BASE "), " R "5\n\t"                                               \
    MOVE " 6*" VEC "(" BASE "), " R "6\n\t"                                               \
    MOVE " 7*" VEC "(" BASE "), " R "7\n\t"

// OP register k, [BASE + OFFSET + k*VEC], k = 0..7.
#define RAM_MEMORY_OP8(OP, R, BASE, OFFSET, VEC)                                         \
    OP " " OFFSET "+0*" VEC "(" BASE "), " R "0\n\t"                                      \
    OP " " OFFSET "+1*" VEC "(" BASE "), " R "1\n\t"                                      \
    OP " " OFFSET "+2*" VEC "(" BASE "), " R "2\n\t"                                      \
    OP " " OFFSET "+3*" VEC "(" BASE "), " R "3\n\t"                                      \
    OP " " OFFSET "+4*" VEC "(" BASE "), " R "4\n\t"                                      \
    OP " " OFFSET "+5*" VEC "(" BASE "), " R "5\n\t"                                      \
    OP " " OFFSET "+6*" VEC "(" BASE "), " R "6\n\t"                                      \
    OP " " OFFSET "+7*" VEC "(" BASE "), " R "7\n\t"

// ADD register 0, register k for k = 1..7, then the scratch <- register 0.
#define RAM_FOLD(MOVE, ADD, R)                                                           \
    ADD " " R "1, " R "0\n\t"                                                             \
    ADD " " R "2, " R "0\n\t"                                                             \
    ADD " " R "3, " R "0\n\t"                                                             \
    ADD " " R "4, " R "0\n\t"                                                             \
    ADD " " R "5, " R "0\n\t"                                                             \
    ADD " " R "6, " R "0\n\t"                                                             \
    ADD " " R "7, " R "0\n\t"                                                             \
    MOVE " " R "0, (%[scratch])\n\t"

// p must enter at the buffer's start and count at the number of copies, at least 1: the loop tests
// after storing, so a count of 0 would wrap and run 2^32 turns. WINDOW is a separate literal and
// must equal 8*VEC, or the copies would overlap or leave gaps. The loop leaves p just past the
// last copy, so it is reloaded from buffer before the read-back. Each register then holds copy
// minus window, which is 0.0 in every lane when finite data came back unchanged.
#define RAM_WRITE(MOVE, ADD, SUB, R, VEC, WINDOW)                                        \
    ".p2align 4\n\t"                                                                      \
    RAM_LOAD8(MOVE, R, "%[window]", VEC)                                                  \
    ".p2align 4\n"                                                                        \
    "1:\n\t"                                                                              \
    MOVE " " R "0, 0*" VEC "(%[p])\n\t"                                                   \
    MOVE " " R "1, 1*" VEC "(%[p])\n\t"                                                   \
    MOVE " " R "2, 2*" VEC "(%[p])\n\t"                                                   \
    MOVE " " R "3, 3*" VEC "(%[p])\n\t"                                                   \
    MOVE " " R "4, 4*" VEC "(%[p])\n\t"                                                   \
    MOVE " " R "5, 5*" VEC "(%[p])\n\t"                                                   \
    MOVE " " R "6, 6*" VEC "(%[p])\n\t"                                                   \
    MOVE " " R "7, 7*" VEC "(%[p])\n\t"                                                   \
    "add $" WINDOW ", %[p]\n\t"                                                           \
    "dec %[count]\n\t"                                                                    \
    "jnz 1b\n\t"                                                                          \
    "mov %[buffer], %[p]\n\t"                                                             \
    RAM_LOAD8(MOVE, R, "%[p]", VEC)                                                       \
    RAM_MEMORY_OP8(SUB, R, "%[window]", "0", VEC)                                         \
    RAM_FOLD(MOVE, ADD, R)

// Each iteration adds the copy at p and subtracts the one at p+WINDOW, so identical finite copies
// bring every accumulator back to its starting zero: 0 + w - w = 0. STRIDE must be 2*WINDOW to
// step over both. Label 2 restarts p and count for each pass, while the accumulators carry on into
// the final sum. Both counts are tested after their decrement and must be at least 1. The starting
// scratch vector goes into all eight accumulators, so a lane of 1.0 there would come out of the
// fold as 8.0.
#define RAM_READ(MOVE, ADD, SUB, R, VEC, WINDOW, STRIDE)                                 \
    ".p2align 4\n\t"                                                                      \
    MOVE " (%[scratch]), " R "0\n\t"                                                      \
    MOVE " " R "0, " R "1\n\t"                                                            \
    MOVE " " R "0, " R "2\n\t"                                                            \
    MOVE " " R "0, " R "3\n\t"                                                            \
    MOVE " " R "0, " R "4\n\t"                                                            \
    MOVE " " R "0, " R "5\n\t"                                                            \
    MOVE " " R "0, " R "6\n\t"                                                            \
    MOVE " " R "0, " R "7\n"                                                              \
    "2:\n\t"                                                                              \
    "mov %[buffer], %[p]\n\t"                                                             \
    "mov %[iterations], %[count]\n\t"                                                     \
    ".p2align 4\n"                                                                        \
    "1:\n\t"                                                                              \
    RAM_MEMORY_OP8(ADD, R, "%[p]", "0", VEC)                                              \
    RAM_MEMORY_OP8(SUB, R, "%[p]", WINDOW, VEC)                                           \
    "add $" STRIDE ", %[p]\n\t"                                                           \
    "dec %[count]\n\t"                                                                    \
    "jnz 1b\n\t"                                                                          \
    "dec %[passes]\n\t"                                                                   \
    "jnz 2b\n\t"                                                                          \
    RAM_FOLD(MOVE, ADD, R)

// These are the registers the macros overwrite. "memory" is needed because the operands pass only
// addresses: without it the compiler could hold buffer or scratch contents in registers across the
// block, or delay earlier stores to them. "cc" covers the flags set by add and dec.
#define XMM_CLOBBERS "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "memory", "cc"
// MMX registers share storage with the x87 register stack, which is why the blocks using this list
// are bracketed by femms.
#define MM_CLOBBERS "mm0", "mm1", "mm2", "mm3", "mm4", "mm5", "mm6", "mm7", "memory", "cc"

// One window is 8 vectors of 4 floats, 32 floats or 128 bytes, and the buffer must hold copies *
// 128 bytes. movaps and the memory operand of subps fault on a misaligned address, so window,
// buffer and scratch must all be 16-byte aligned. The scratch receives 4 floats.
KERNEL_LOOP __attribute__((target("sse"))) void ramWriteSse(const float* window, float* buffer, int32_t copies,
                                                            float* scratch)
{
    float* p = buffer;
    // The doubled percent sign becomes a single one in extended asm. buffer is a memory operand,
    // so its start address stays available after p has moved without taking another general
    // register, which are few in 32-bit builds. copies is counted down in place; the caller's
    // value is untouched.
    asm volatile(RAM_WRITE("movaps", "addps", "subps", "%%xmm", "16", "128")
                 : [p] "+r"(p), [count] "+r"(copies)
                 : [window] "r"(window), [buffer] "m"(buffer), [scratch] "r"(scratch)
                 : XMM_CLOBBERS);
}

// Each iteration reads 256 bytes, so the buffer must hold iterationsPerPass * 256: with 4
// iterations a pass covers 1024 bytes, or 8 copies of the window. The scratch is both input and
// output, 4 aligned floats.
KERNEL_LOOP __attribute__((target("sse"))) void ramReadSse(const float* buffer, int32_t passes,
                                                           int32_t iterationsPerPass, float* scratch)
{
    const float* p = buffer;
    // The value is never used, since the block loads iterationsPerPass into count at the start of
    // each pass. It is set because a "+r" operand counts as read.
    int32_t count = 0;
    // The assembler works out the displacements: register 3 adds from 3*16 = 48 and subtracts from
    // 128+3*16 = 176.
    asm volatile(RAM_READ("movaps", "addps", "subps", "%%xmm", "16", "128", "256")
                 : [p] "+r"(p), [count] "+r"(count), [passes] "+r"(passes)
                 : [buffer] "m"(buffer), [iterations] "m"(iterationsPerPass), [scratch] "r"(scratch)
                 : XMM_CLOBBERS);
}

// The window is 16 doubles, again 128 bytes. With copies = 3 the stores start at offsets 0, 128
// and 256 and fill 384 bytes. The 16-byte alignment rule holds here too, and the scratch receives
// 2 doubles.
KERNEL_LOOP __attribute__((target("sse2"))) void ramWriteSse2(const double* window, double* buffer,
                                                              int32_t copies, double* scratch)
{
    double* p = buffer;
    asm volatile(RAM_WRITE("movapd", "addpd", "subpd", "%%xmm", "16", "128")
                 : [p] "+r"(p), [count] "+r"(copies)
                 : [window] "r"(window), [buffer] "m"(buffer), [scratch] "r"(scratch)
                 : XMM_CLOBBERS);
}

// One iteration takes in 32 doubles, 16 added and 16 subtracted. The scratch must hold 2 aligned
// doubles, zeroed beforehand.
KERNEL_LOOP __attribute__((target("sse2"))) void ramReadSse2(const double* buffer, int32_t passes,
                                                             int32_t iterationsPerPass, double* scratch)
{
    const double* p = buffer;
    int32_t count = 0;
    asm volatile(RAM_READ("movapd", "addpd", "subpd", "%%xmm", "16", "128", "256")
                 : [p] "+r"(p), [count] "+r"(count), [passes] "+r"(passes)
                 : [buffer] "m"(buffer), [iterations] "m"(iterationsPerPass), [scratch] "r"(scratch)
                 : XMM_CLOBBERS);
}

// FEMMS at the start and at the end of each of the two vector blocks.
KERNEL_LOOP __attribute__((target("3dnow"))) void ramWrite3dnow(const float* window, float* buffer,
                                                                int32_t copies, float* scratch)
{
    float* p = buffer;
    // MMX instructions mark the x87 registers as in use; without the closing femms, later x87 code
    // could find its stack full. Eight 8-byte registers make a window of 64 bytes, or 16 floats,
    // and the scratch receives 2 floats.
    asm volatile("femms\n\t" RAM_WRITE("movq", "pfadd", "pfsub", "%%mm", "8", "64") "femms\n\t"
                 : [p] "+r"(p), [count] "+r"(copies)
                 : [window] "r"(window), [buffer] "m"(buffer), [scratch] "r"(scratch)
                 : MM_CLOBBERS);
}

KERNEL_LOOP __attribute__((target("3dnow"))) void ramRead3dnow(const float* buffer, int32_t passes,
                                                               int32_t iterationsPerPass, float* scratch)
{
    const float* p = buffer;
    int32_t count = 0;
    // The closing femms must stay behind the fold's store, because it leaves the MMX register
    // contents undefined. An iteration covers 128 bytes here, half of what the SSE loops cover, so
    // the same buffer needs twice the iterations per pass.
    asm volatile("femms\n\t" RAM_READ("movq", "pfadd", "pfsub", "%%mm", "8", "64", "128") "femms\n\t"
                 : [p] "+r"(p), [count] "+r"(count), [passes] "+r"(passes)
                 : [buffer] "m"(buffer), [iterations] "m"(iterationsPerPass), [scratch] "r"(scratch)
                 : MM_CLOBBERS);
}
