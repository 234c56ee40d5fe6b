// fx2ctl's commands, one file each. Each gets a checked invocation and returns the exit status.
#pragma once

#include "cli/arguments.h"
#include "cli/line_output.h"

// Exit statuses: done; the board could not be opened or a request failed; bad usage.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int RunList(const Invocation& invocation, LineOutput& output);
int RunMode(const Invocation& invocation, LineOutput& output);
int RunWrite(const Invocation& invocation);
int RunRead(const Invocation& invocation, LineOutput& output);
int RunWatch(const Invocation& invocation, LineOutput& output);
int RunGet(const Invocation& invocation, LineOutput& output);
int RunSet(const Invocation& invocation);
int RunToggle(const Invocation& invocation);
int RunMon(const Invocation& invocation, LineOutput& output);
