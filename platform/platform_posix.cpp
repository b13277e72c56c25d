// POSIX backend: stop signals stand in for WM_QUIT, the monotonic clock for
// the performance counter and nice values for the scheduling priority. The
// Escape key is in escape_key_posix.cpp.
#include "platform/platform.h"
#include "platform/posix_signals.h"
#include "platform/x86_processor.h"

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

namespace {

volatile sig_atomic_t pendingStopSignal = 0;

void recordStopSignal(int signalNumber)
{
    pendingStopSignal = signalNumber;
}

const int stopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t stopSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signalNumber : stopSignals) {
        sigaddset(&set, signalNumber);
    }
    return set;
}

// Lets a held stop signal's handler run now, between steps.
void takeHeldStopSignals()
{
    const sigset_t stop = stopSignalSet();
    sigset_t previous;
    sigprocmask(SIG_UNBLOCK, &stop, &previous);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

sigjmp_buf trialJump;

void leaveTrial(int)
{
    siglongjmp(trialJump, 1);
}

} // namespace

namespace posix_signals {

void installStopHandlers()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = recordStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : stopSignals) {
        sigaction(signalNumber, &action, nullptr);
    }
    const sigset_t stop = stopSignalSet();
    sigprocmask(SIG_BLOCK, &stop, nullptr);
}

} // namespace posix_signals

namespace platform {

bool createHiddenWindow(void*)
{
    return true; // no window system: the stop signals are the queue
}

bool peekMessage(QueueMessage& message)
{
    takeHeldStopSignals();
    const int signalNumber = pendingStopSignal;
    if (signalNumber == 0) {
        return false;
    }
    message.isQuit = true;
    message.exitCode = 128 + signalNumber;
    return true;
}

bool retrieveAndDispatchMessage(int32_t& quitCode)
{
    // Only stop signals ever arrive, and each is a quit message.
    quitCode = 128 + pendingStopSignal;
    return false;
}

void waitMessage()
{
    const sigset_t stop = stopSignalSet();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &stop, &previous);
    sigset_t waiting = previous;
    for (int signalNumber : stopSignals) {
        sigdelset(&waiting, signalNumber);
    }
    while (pendingStopSignal == 0) {
        sigsuspend(&waiting);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

int64_t readCounter()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t counterFrequency()
{
    return 1000000000;
}

Priority currentPriority()
{
    Priority saved;
    errno = 0;
    saved.processClass = getpriority(PRIO_PROCESS, 0);
    return saved;
}

void raisePriority()
{
    // The highest nice level where allowed; refused otherwise, and the step
    // runs at what it has. Not SCHED_FIFO, whose throttling would take 50 ms
    // out of every one-second step.
    setpriority(PRIO_PROCESS, 0, -20);
}

void restorePriority(const Priority& saved)
{
    setpriority(PRIO_PROCESS, 0, saved.processClass);
}

bool identificationAvailable()
{
    return x86::identificationAvailable();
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
    struct sigaction action, previous;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = leaveTrial;
    sigemptyset(&action.sa_mask);
    sigaction(SIGILL, &action, &previous);
    uint32_t code = 0;
    if (sigsetjmp(trialJump, 1) == 0) {
        trial();
    } else {
        code = illegalInstructionCode;
    }
    sigaction(SIGILL, &previous, nullptr);
    return code;
}

OsVersion osVersion()
{
    OsVersion version;
    utsname names;
    if (uname(&names) == 0) {
        // "6.1.0-13-amd64" reads as 6.1.0; missing parts stay 0.
        std::sscanf(names.release, "%d.%d.%d", &version.major, &version.minor, &version.build);
    }
    return version;
}

MemoryKb physicalMemoryKb()
{
    MemoryKb memory;
    struct sysinfo info;
    if (sysinfo(&info) == 0) {
        const unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
        const unsigned long long totalKb = info.totalram * unit / 1024;
        const unsigned long long freeKb = info.freeram * unit / 1024;
        memory.total = static_cast<uint32_t>(totalKb > INT_MAX ? INT_MAX : totalKb);
        memory.available = static_cast<uint32_t>(freeKb > INT_MAX ? INT_MAX : freeKb);
    }
    return memory;
}

void* alignedAllocate(size_t bytes)
{
    void* block = nullptr;
    return posix_memalign(&block, 16, bytes) == 0 ? block : nullptr;
}

void alignedRelease(void* block)
{
    std::free(block);
}

void useDoublePrecisionArithmetic()
{
    x86::useDoublePrecisionArithmetic();
}

} // namespace platform
