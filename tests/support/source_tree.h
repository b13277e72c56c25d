#pragma once
// The source tree, found from the test program's own folder through the
// relative path the build gives (TARNE_SOURCE_DIR_FROM_PROGRAM), so that
// nothing compiled into a test names the clone it was built in.
#include "host/module_location.h"

#include <string>

inline std::string sourceTree()
{
    return module_host::directoryOfThisProgram() + TARNE_SOURCE_DIR_FROM_PROGRAM;
}
