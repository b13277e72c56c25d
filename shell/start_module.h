#pragma once

// Validates the command line, creates the hidden window, probes the system,
// builds the run configuration and the operand tables. Returns 1 when the
// module is ready to run, 0 when it refuses (startRefusal then says why).
int startModule(void* instance, char* commandLine, int showCommand);

extern const char* startRefusal;
