#pragma once

// Runs every selected test with GoogleTest's usual console output, except
// that failure and skip messages go to standard output only. GoogleTest on
// Windows also hands them to OutputDebugStringA, whose exception-based path
// faults under Wine on an emulated processor and takes the whole test
// program down at its first skip or failure.
int runTests(int argc, char** argv);
