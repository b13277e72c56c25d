#pragma once

#include <cstdint>

// What the next idle turn of the message loop does.
enum RunState : int32_t {
    Idle = 0,
    Prepare = 1,
    Measure = 2,
    Finish = 3,
};

// Control state of the module, owned by the shell; the driver moves runState
// to Finish and the operand tables set tablesAllocated.
struct ShellState {
    int32_t runState = Idle;
    int32_t stopRequested = 0;   // the loop runs while it is 0; never cleared
    int32_t exitAfterFinish = 0; // start-up always sets it
    int32_t tablesAllocated = 0; // whether shutdownModule has buffers to release
};

extern ShellState shellState;
