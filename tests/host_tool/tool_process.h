#pragma once
// tarne_host as a child process of the host library's process layer.
#include "tool_run.h"

#include "host/child_process.h"

// tarne_host with these arguments in dir, its standard output and error
// going to outPath and errPath, with the launch's environment; on POSIX in a
// process group of its own, as a shell gives a command (Ctrl-C reaches the
// tool and its module alike), and with the launch's address-space limit.
module_host::ChildLaunch toolLaunch(const ToolLaunch& launch, const ScratchDir& dir, const std::string& outPath,
                                   const std::string& errPath);
