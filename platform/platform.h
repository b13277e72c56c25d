#pragma once

#include <cstddef>
#include <cstdint>

// Everything the module needs from the operating system and the processor, in
// its own words. One backend per platform (win32, posix) and a fake for unit
// tests; the backend is chosen at link time.
namespace platform {

struct QueueMessage {
    bool isQuit = false;  // WM_QUIT, or a stop signal on POSIX
    int32_t exitCode = 0; // the WM_QUIT wParam, or 128 + signal number
};

// Creates the hidden 1x1 tool window of class "tarne_mark32" (win32 only).
bool createHiddenWindow(void* instance);

// Looks at the queue without removing anything; false when it is empty.
bool peekMessage(QueueMessage& message);
// Retrieves and dispatches the waiting message. Returns false when it was a
// quit message, whose exit code is then stored in quitCode.
bool retrieveAndDispatchMessage(int32_t& quitCode);
// Blocks until a new message arrives.
void waitMessage();

int64_t readCounter();
int64_t counterFrequency();

struct Priority {
    int32_t processClass = 0;
    int32_t threadPriority = 0;
};
Priority currentPriority();
void raisePriority();
// Restores the thread priority first, then the process class.
void restorePriority(const Priority& saved);

// The 16-bit Escape key state, compared whole with an earlier sample.
int16_t escapeKeyState();

// False on a processor of type 386 or 486, where identification is not run.
bool identificationAvailable();
struct Registers {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};
Registers identify(uint32_t leaf);

enum class TrialInstruction { Xorps, Xorpd, Undefined };
constexpr uint32_t illegalInstructionCode = 0xC000001Du;
// Executes one instruction under a guard: 0, or the code of the exception it raised.
uint32_t tryInstruction(TrialInstruction instruction);

struct OsVersion {
    int32_t major = 0, minor = 0, build = 0;
};
OsVersion osVersion();

struct MemoryKb {
    uint32_t total = 0, available = 0;
};
MemoryKb physicalMemoryKb();

// Whether file names tell letter case apart. The report path then keeps the
// case it had on the command line; on Windows it is upper-cased with the rest.
#if defined(_WIN32)
constexpr bool fileNamesTellCaseApart = false;
#else
constexpr bool fileNamesTellCaseApart = true;
#endif

// 16-byte aligned; nullptr when the memory is not available.
void* alignedAllocate(size_t bytes);
void alignedRelease(void* block);

// 32-bit builds: x87 precision control to 53 bits, so scalar double maths
// matches the x86-64 build.
void useDoublePrecisionArithmetic();

} // namespace platform
