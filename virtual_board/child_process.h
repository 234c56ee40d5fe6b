// The program run against the emulated board.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts command (searched on PATH when it has no slash) with the environment as it is now and
// no signals blocked, reading nothing (the terminal's lines are the launcher's).
// The child ends with the launcher, since without the launcher it has no board. With
// denyFileAccessOverride, the child loses root's power to open files regardless of their mode,
// so a device node it may not open fails as it would for an ordinary user. Returns the pid, or
// -1 if it could not fork; a command that cannot be run exits with 127.
pid_t StartChild(const std::vector<std::string>& command, bool denyFileAccessOverride);

// The launcher's exit status for a child's wait status: its own exit code, or 128 + the signal
// that ended it, as shells report it.
int ExitStatusOf(int waitStatus);
