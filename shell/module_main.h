#pragma once

// The GUI entry: start-up, then the message loop that steps the run through
// its states. Returns the process exit code.
int moduleMain(void* instance, void* previousInstance, char* commandLine, int showCommand);

// Releases the shared buffers (once, however often it runs) and requests the stop.
void shutdownModule();

// Flushes and closes the report.
int finishRun();
