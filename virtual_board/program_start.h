// The program the launcher runs against the emulated boards.
#pragma once

#include <sys/types.h>

#include "virtual_board/launcher_options.h"

// Starts COMMAND (by default the fx2-control installed beside the launcher) with umockdev's
// preload library and the testbed in its environment, /dev/null as its standard input (lines
// typed into the terminal are the launcher's), and without root's power to open any file when
// permission is to be denied. Call it once the testbed exists. Returns the program's pid, or -1
// if it could not fork (errno says why).
pid_t StartProgram(const LauncherOptions& options);
