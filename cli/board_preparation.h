// What read, write and watch do before their own requests: open the board and send it the mode
// word, as OpenUSB does, since the ports take their directions from it (unless --no-mode).
#pragma once

#include "cli/arguments.h"
#include "cli/board_connection.h"

// False, with the failure said, if the board could not be opened or refused the word.
bool OpenAndSetMode(BoardConnection& board, const Invocation& invocation);
