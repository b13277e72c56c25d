#pragma once

namespace posix_signals {

// SIGINT, SIGTERM and SIGHUP become a quit message with code 128 + signal number.
void installStopHandlers();

} // namespace posix_signals
