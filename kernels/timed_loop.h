#pragma once

// Every timed loop is an out-of-line function under a fixed, unmangled name,
// emitted exactly once, so that the machine-code test can find it.
#define KERNEL_LOOP extern "C" __attribute__((noinline, noclone, used))
