#pragma once

namespace posix_signals {

// SIGINT, SIGTERM, SIGHUP and SIGQUIT become a quit message with code 128 +
// signal number. They are held pending while the module works and taken only
// where it looks for messages: a handler that interrupts a step could change
// its arithmetic (qemu-i386 7.2 returns from every handler with the x87
// control word reset to extended precision), and the step would not see the
// request before its end anyway.
void installStopHandlers();

} // namespace posix_signals
