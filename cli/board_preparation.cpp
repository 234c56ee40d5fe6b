/*
 * Opens the board first and sends the mode word only if that worked.
 */
#include "cli/board_preparation.h"

bool OpenAndSetMode(BoardConnection& board, const Invocation& invocation) {
    if (!board.Open(invocation.board)) {
        return false;
    }
    return !invocation.modeFirst || board.SendMode(*invocation.modeFirst).has_value();
}
