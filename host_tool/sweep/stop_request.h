#pragma once
// A request from outside to stop the sweep: Ctrl-C, SIGTERM or a closed
// terminal on POSIX; Ctrl-C, Ctrl-Break, a closed console or WM_QUIT posted
// to the main thread on Windows.
namespace host_tool {

void installStopRequest();

// Windows: also takes a WM_QUIT from the thread's message queue.
bool stopRequested();

// 128 + the signal's number; 130 (as for Ctrl-C) on Windows.
int stopExitCode();

// Called when the results are written: a console-close handler waits for it
// before Windows ends the process.
void stopHandled();

} // namespace host_tool
