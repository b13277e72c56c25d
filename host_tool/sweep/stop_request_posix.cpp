#include "host_tool/sweep/stop_request.h"

#include <csignal>
#include <initializer_list>

namespace host_tool {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int signalNumber)
{
    stopSignal = signalNumber;
}

} // namespace

void installStopRequest()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signalNumber, &action, nullptr);
    }
}

void keepRunningWhenOutputCloses()
{
    std::signal(SIGPIPE, SIG_IGN);
}

bool stopRequested()
{
    return stopSignal != 0;
}

int stopExitCode()
{
    return 128 + stopSignal;
}

void stopHandled()
{
}

} // namespace host_tool
