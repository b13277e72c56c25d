#pragma once

// Opens the report, allocates and fills the working buffer, writes the
// header, calibrates and captures the reference (CPU and CACHE runs), samples
// the Escape key and starts the clock. Returns 1 when ready to measure, 0
// after a failure (the stop is then requested).
int prepareRun();

// Releases the working buffer of the run.
void releaseWorkingBuffer();
