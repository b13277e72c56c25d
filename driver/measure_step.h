#pragma once

// One step: about one second of back-to-back kernel calls at raised
// priority, then the end conditions and the periodic or final result line.
// Always returns 1; the end of the run travels through runState.
int measureStep();

// The RAM phase work after a kernel call: the first two calls are timed one
// by one, write their "MB", "RW" and "RO" lines and calibrate repeatCount.
void advanceRamPhase();
