// As the module's POSIX entry, with tarne_latency's run and refusal.
#include "latency/latency_main.h"
#include "platform/posix_entry.h"

int main(int argc, char** argv)
{
    return posix_entry::runProgram(argc, argv, "tarne_latency", latencyMain, latencyRefusal);
}
