#include "host/module_window_win32.h"

#include "common/contract_words.h"

namespace module_host {

HWND findModuleWindow(DWORD processId)
{
    // Another module may run at the same time: take the window of ours.
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, contract::windowClassName, nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId) {
            return window;
        }
    }
    return nullptr;
}

HWND waitForModuleWindow(DWORD processId, double timeoutSeconds)
{
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutSeconds * 1000.0);
    for (;;) {
        HWND window = findModuleWindow(processId);
        if (window != nullptr || GetTickCount64() >= deadline) {
            return window;
        }
        Sleep(1);
    }
}

bool postToModuleWindow(HWND window, UINT message, WPARAM wParam)
{
    return PostMessageA(window, message, wParam, 0) != 0;
}

bool postQuitToModuleThread(DWORD threadId, WPARAM wParam)
{
    return PostThreadMessageA(threadId, WM_QUIT, wParam, 0) != 0;
}

bool pressEscape(bool down)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = VK_ESCAPE;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return SendInput(1, &input, sizeof input) == 1;
}

} // namespace module_host
