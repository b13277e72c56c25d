// The module's POSIX entry: the command line as a Windows host's would arrive.
#include "platform/posix_entry.h"
#include "shell/module_main.h"
#include "shell/start_module.h"

int main(int argc, char** argv)
{
    return posix_entry::runProgram(argc, argv, "tarne_mark",
                                   [](char* commandLine) { return moduleMain(nullptr, nullptr, commandLine, 0); },
                                   startRefusal);
}
