#pragma once
// A request from outside to stop the sweep: Ctrl-C, SIGTERM or a closed
// terminal on POSIX; Ctrl-C, Ctrl-Break, a closed console or WM_QUIT posted
// to the main thread on Windows.
namespace host_tool {

void installStopRequest();

// A reader of standard output that has gone (a pipe into head, a pager
// closed early) must not end the program before its files are written: a
// write to it then fails quietly instead of raising SIGPIPE. Nothing to do
// on Windows, which has no such signal.
void keepRunningWhenOutputCloses();

// Windows: also takes a WM_QUIT from the thread's message queue.
bool stopRequested();

// 128 + the signal's number; 130 (as for Ctrl-C) on Windows.
int stopExitCode();

// Called when the results are written: a console-close handler waits for it
// before Windows ends the process.
void stopHandled();

} // namespace host_tool
