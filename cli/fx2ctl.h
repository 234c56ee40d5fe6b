// The whole of fx2ctl but its entry function: reads the command line, runs the command, and
// returns the exit status. Writes results to standard output, failures to standard error.
#pragma once

#include <string>
#include <vector>

// arguments: without the program's name. boardVariable: FX2_CONTROL_BOARD, or null.
int RunFx2ctl(const std::vector<std::string>& arguments, const char* boardVariable);
