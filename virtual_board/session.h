// The launcher while its program runs: forwards signals, takes commands from the terminal and
// waits for the program to end, sleeping in between.
#pragma once

#include <sys/types.h>

class EmulatedBoard;

// The signals the session waits for; block them in every thread before starting any.
void BlockSessionSignals();

// Returns the program's exit status as ExitStatusOf gives it. board is null with --no-board.
int RunSession(pid_t child, EmulatedBoard* board);
