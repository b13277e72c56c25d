#pragma once

namespace posix_signals {

// SIGINT, SIGTERM, SIGHUP and SIGQUIT become a quit message with code 128 +
// signal number.
void installStopHandlers();

} // namespace posix_signals
