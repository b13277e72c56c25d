// The Escape key of the POSIX builds: a lone Esc byte typed on the terminal
// that is standard input. While the run reads it, the terminal is in
// non-canonical, no-echo mode; the user's mode comes back whenever the module
// stops, is stopped or ends.
//
// The module touches the terminal (mode and reads) only while its process
// group is the terminal's foreground group: from the background both would
// stop the process with SIGTTOU or SIGTTIN. It looks again after SIGCONT, so a
// job moved to the foreground takes the terminal then, and a background run
// simply has no Escape key.
#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t lookAgain = 1;        // set by SIGCONT: take the terminal if it is ours now
volatile sig_atomic_t terminalModeChanged = 0;
termios savedTerminal;                      // the mode to give back
termios runTerminal;                        // the mode the run reads in
bool handlersInstalled = false;
int16_t escapeState = 0;

// Signals that end the process by default and can be caught: the terminal is
// restored before each takes its course. The stop requests (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT) end the run through the message loop and the exit handler.
const int endingSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU,
                             SIGXFSZ, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};
struct sigaction previousActions[sizeof endingSignals / sizeof endingSignals[0]];

bool inForeground()
{
    return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Async-signal-safe: runs at exit and in signal handlers.
void restoreTerminal()
{
    if (terminalModeChanged && inForeground()) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
        terminalModeChanged = 0;
    }
}

void restoreAtExit()
{
    restoreTerminal();
}

void continued(int)
{
    lookAgain = 1;
}

// Ctrl-Z: the user's mode while the job is stopped; the run's mode is taken
// again after SIGCONT, if the job is then in the foreground.
void stopWithTerminalRestored(int signalNumber)
{
    const int savedErrno = errno;
    restoreTerminal();
    struct sigaction action, ours;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, &ours);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signalNumber);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    raise(signalNumber); // stops here until SIGCONT
    sigaction(signalNumber, &ours, nullptr);
    lookAgain = 1;
    errno = savedErrno;
}

void endWithTerminalRestored(int signalNumber)
{
    restoreTerminal();
    for (size_t i = 0; i < sizeof endingSignals / sizeof endingSignals[0]; ++i) {
        if (endingSignals[i] == signalNumber) {
            sigaction(signalNumber, &previousActions[i], nullptr);
        }
    }
    raise(signalNumber); // delivered with the previous action once this handler returns
}

void installHandlers()
{
    handlersInstalled = true;
    std::atexit(restoreAtExit);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = continued;
    sigaction(SIGCONT, &action, nullptr);
    action.sa_handler = stopWithTerminalRestored;
    sigaction(SIGTSTP, &action, nullptr);
    action.sa_handler = endWithTerminalRestored;
    for (size_t i = 0; i < sizeof endingSignals / sizeof endingSignals[0]; ++i) {
        // A signal the module was started to ignore stays ignored.
        sigaction(endingSignals[i], nullptr, &previousActions[i]);
        if (previousActions[i].sa_handler != SIG_IGN) {
            sigaction(endingSignals[i], &action, nullptr);
        }
    }
}

// Puts the terminal in the run's mode if it is the module's now; keeps the
// user's mode to give back.
void takeTerminal()
{
    if (!isatty(STDIN_FILENO)) {
        return;
    }
    if (!handlersInstalled) {
        installHandlers(); // SIGCONT among them, so a background job looks again later
    }
    if (!inForeground()) {
        return;
    }
    if (!terminalModeChanged) {
        if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) {
            return;
        }
        runTerminal = savedTerminal;
        runTerminal.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        runTerminal.c_cc[VMIN] = 0;
        runTerminal.c_cc[VTIME] = 0;
    }
    // Also after a stop by a signal that cannot be caught: whoever had the
    // terminal meanwhile may have set another mode.
    if (tcsetattr(STDIN_FILENO, TCSANOW, &runTerminal) == 0) {
        terminalModeChanged = 1;
    }
}

// Whether the bytes hold a press of the Escape key: an Esc byte that does not
// begin an escape sequence (ESC [ or ESC O, which arrow and function keys send).
bool holdsEscapeKey(const unsigned char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] == 0x1B && !(i + 1 < count && (bytes[i + 1] == '[' || bytes[i + 1] == 'O'))) {
            return true;
        }
    }
    return false;
}

} // namespace

namespace platform {

int16_t escapeKeyState()
{
    if (lookAgain) {
        lookAgain = 0;
        takeTerminal();
    }
    if (!terminalModeChanged || !inForeground()) {
        return escapeState;
    }
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    while (poll(&input, 1, 0) > 0 && (input.revents & POLLIN)) {
        unsigned char bytes[256];
        const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        if (count <= 0) {
            break;
        }
        if (holdsEscapeKey(bytes, static_cast<size_t>(count))) {
            escapeState = static_cast<int16_t>(escapeState ^ 1); // a change, as a key press would be
        }
    }
    return escapeState;
}

} // namespace platform
