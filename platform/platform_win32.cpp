// Win32 backend: the real message queue, hidden window, performance counter,
// priority classes and key state.
#include "common/contract_words.h"
#include "platform/platform.h"
#include "platform/x86_processor.h"

#include <windows.h>

#include <malloc.h>

namespace {

// The guard around a trial instruction: a fault raised at one of the trial
// labels is recorded and execution resumes at the label after it.
volatile DWORD trialExceptionCode = 0;

// Matches only a fault at the exact address of a trial label, whatever its exception code; other
// faults pass on to the next handler. Writing Eip ties this to 32-bit x86.
LONG CALLBACK catchTrialFault(EXCEPTION_POINTERS* exception)
{
    struct TrialRange {
        void (*begin)();
        void (*end)();
    };
    // A new trial instruction needs its own pair here, or its fault would not be caught.
    static const TrialRange ranges[] = {
        {trialXorps, trialXorpsEnd}, {trialXorpd, trialXorpdEnd}, {trialUndefined, trialUndefinedEnd}};
    const void* address = exception->ExceptionRecord->ExceptionAddress;
    for (const TrialRange& range : ranges) {
        if (address == reinterpret_cast<const void*>(range.begin)) {
            trialExceptionCode = exception->ExceptionRecord->ExceptionCode;
            exception->ContextRecord->Eip = reinterpret_cast<DWORD>(range.end);
            return EXCEPTION_CONTINUE_EXECUTION;
        }
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

namespace platform {

bool createHiddenWindow(void* instance)
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 4;
    windowClass.hInstance = static_cast<HINSTANCE>(instance);
    windowClass.hIcon = nullptr;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = contract::windowClassName;
    // Registration fails if the class name is already taken in this process, so a second call
    // returns false.
    if (RegisterClassA(&windowClass) == 0) {
        return false;
    }
    // Without WS_VISIBLE the window stays off the screen.
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, contract::windowClassName, nullptr, WS_POPUP, 0, 0, 1, 1, nullptr,
                                  nullptr, static_cast<HINSTANCE>(instance), nullptr);
    return window != nullptr;
}

bool peekMessage(QueueMessage& message)
{
    MSG waiting;
    if (!PeekMessageA(&waiting, nullptr, 0, 0, PM_NOREMOVE)) {
        return false;
    }
    // exitCode means something only when isQuit is set; for other messages it is just their
    // wParam.
    message.isQuit = waiting.message == WM_QUIT;
    message.exitCode = static_cast<int32_t>(waiting.wParam);
    return true;
}

bool retrieveAndDispatchMessage(int32_t& quitCode)
{
    MSG message;
    // GetMessageA returns 0 for WM_QUIT alone. It blocks on an empty queue, so peekMessage should
    // have reported a message first.
    if (GetMessageA(&message, nullptr, 0, 0) == 0) {
        quitCode = static_cast<int32_t>(message.wParam);
        return false;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    return true;
}

void waitMessage()
{
    // Messages already seen by a peek do not count as new, so the queue must be drained before
    // waiting.
    WaitMessage();
}

int64_t readCounter()
{
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

int64_t counterFrequency()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

Priority currentPriority()
{
    Priority saved;
    saved.processClass = static_cast<int32_t>(GetPriorityClass(GetCurrentProcess()));
    saved.threadPriority = GetThreadPriority(GetCurrentThread());
    return saved;
}

// The caller must take currentPriority first to have something to restore. Without the privilege
// for the realtime class, Windows grants the high class instead.
void raisePriority()
{
    SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}

void restorePriority(const Priority& saved)
{
    SetThreadPriority(GetCurrentThread(), saved.threadPriority);
    SetPriorityClass(GetCurrentProcess(), static_cast<DWORD>(saved.processClass));
}

int16_t escapeKeyState()
{
    // The top bit is set while the key is down; the lowest may report a press since the previous
    // call, so sampling can itself change the next sample.
    return static_cast<int16_t>(GetAsyncKeyState(VK_ESCAPE));
}

bool identificationAvailable()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    // Any type other than these two counts as available; a Pentium reports 586 and passes.
    return info.dwProcessorType != PROCESSOR_INTEL_386 && info.dwProcessorType != PROCESSOR_INTEL_486;
}

Registers identify(uint32_t leaf)
{
    return x86::identify(leaf);
}

uint32_t tryInstruction(TrialInstruction instruction)
{
    void (*trial)() = instruction == TrialInstruction::Xorps   ? trialXorps
                      : instruction == TrialInstruction::Xorpd ? trialXorpd
                                                               : trialUndefined;
    // Without this reset, an instruction that runs cleanly would return the code of an earlier
    // trial's fault.
    trialExceptionCode = 0;
    // The 1 puts the handler at the front of the chain. It is registered only around the trial
    // call.
    PVOID handler = AddVectoredExceptionHandler(1, catchTrialFault);
    trial();
    RemoveVectoredExceptionHandler(handler);
    return trialExceptionCode;
}

OsVersion osVersion()
{
    OSVERSIONINFOA info = {};
    // The size must be set before the call, which rejects a structure of unknown size. On failure
    // the zeroed fields give version 0.0.0.
    info.dwOSVersionInfoSize = sizeof info; // 148 bytes
    GetVersionExA(&info);
    OsVersion version;
    version.major = static_cast<int32_t>(info.dwMajorVersion);
    version.minor = static_cast<int32_t>(info.dwMinorVersion);
    version.build = static_cast<int32_t>(info.dwBuildNumber);
    return version;
}

MemoryKb physicalMemoryKb()
{
    MEMORYSTATUS status = {};
    status.dwLength = sizeof status; // 32 bytes
    GlobalMemoryStatus(&status);
    MemoryKb memory;
    // Bytes to KB: 536870912 >> 10 = 524288.
    memory.total = static_cast<uint32_t>(status.dwTotalPhys) >> 10;
    memory.available = static_cast<uint32_t>(status.dwAvailPhys) >> 10;
    return memory;
}

void* alignedAllocate(size_t bytes)
{
    // Blocks from here must go back through alignedRelease, not free, because the CRT keeps its
    // own bookkeeping for aligned blocks.
    return _aligned_malloc(bytes, 16);
}

void alignedRelease(void* block)
{
    // A null block is accepted and does nothing.
    _aligned_free(block);
}

void useDoublePrecisionArithmetic()
{
    x86::useDoublePrecisionArithmetic();
}

} // namespace platform
