/*
 * Hands the Windows GUI entry point's arguments to moduleMain, returning its exit code.
 */
#include "shell/module_main.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand)
{
    return moduleMain(instance, previousInstance, commandLine, showCommand);
}
