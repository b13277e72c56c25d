#pragma once
// tarne_latency's run, from its command line to its exit code: refused
// starts, exit codes and stop requests as the module has them
// (docs/module-protocol.md), the report as docs/latency.md gives it.

// Why the last start was refused (no report written, exit code 0), or nullptr.
extern const char* latencyRefusal;

int latencyMain(char* commandLine);
