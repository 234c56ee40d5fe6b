// The arguments of the line commands (get, set, toggle, mon): each line by its name, a line of
// port and bit or a name of the line names file, and set's levels; checked against the names and
// against the mode word the command sends before anything reaches a board.
#pragma once

#include <string>
#include <vector>

#include "cli/arguments.h"

// Takes arguments as the lines of invocation.command (set: LINE=LEVEL each) into
// invocation.lines and invocation.levels. linesFile: --lines FILE, or null for the default file.
// Returns "" or one line naming the argument, or the line of the names file, that is wrong.
std::string TakeLineArguments(const std::vector<std::string>& arguments, const char* linesFile,
                              Invocation& invocation);
