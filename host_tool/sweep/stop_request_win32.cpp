#include "host_tool/sweep/stop_request.h"

#include <windows.h>

namespace host_tool {

namespace {

volatile LONG stopFlag = 0;
HANDLE resultsWritten = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    InterlockedExchange(&stopFlag, 1);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // Windows ends the process when this handler returns: give the main
        // thread the few seconds it is allowed to stop the module and write.
        WaitForSingleObject(resultsWritten, 4500);
    }
    return TRUE;
}

} // namespace

void installStopRequest()
{
    resultsWritten = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    MSG message;
    // Creates this thread's message queue, so that WM_QUIT can be posted to it.
    PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
}

void keepRunningWhenOutputCloses() {}

bool stopRequested()
{
    MSG message;
    if (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        InterlockedExchange(&stopFlag, 1);
    }
    return stopFlag != 0;
}

int stopExitCode()
{
    return 130;
}

void stopHandled()
{
    if (resultsWritten != nullptr) {
        SetEvent(resultsWritten);
    }
}

} // namespace host_tool
