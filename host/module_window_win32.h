#pragma once
// Windows only: the host's ways to stop a running module from outside. The
// module reads its message queue between one-second steps, so a posted
// message takes effect after the current step.
#include <windows.h>

namespace module_host {

// The module's hidden window (class "tarne_mark32") that belongs to the
// process processId, or nullptr when it has none yet.
HWND findModuleWindow(DWORD processId);

// Polls findModuleWindow until the window exists or timeoutSeconds pass.
HWND waitForModuleWindow(DWORD processId, double timeoutSeconds);

// WM_QUIT ends the module with wParam as its exit code; any other message
// is dispatched to the window's default procedure and changes nothing.
bool postToModuleWindow(HWND window, UINT message, WPARAM wParam);

// WM_QUIT to the module's thread, with wParam as its exit code.
bool postQuitToModuleThread(DWORD threadId, WPARAM wParam);

// Presses (down) or releases the Escape key through the system's input. A
// module in its measurement ends the run with its final line at the first
// step end that finds the key state changed.
bool pressEscape(bool down);

} // namespace module_host
