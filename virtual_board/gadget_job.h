// fx2-virtual-board --gadget: the board on the system's own USB stack (gadgetfs on the kernel's
// dummy_hcd; FunctionFS for a blank chip) instead of in a umockdev testbed, so that every program
// on the system sees it.
#pragma once

#include "virtual_board/launcher_options.h"

// Runs the board, and COMMAND if one was given (else until a signal); returns the launcher's
// exit status. Needs root; call it before any thread starts (it makes a mount namespace).
int RunGadgetJob(const LauncherOptions& options);
