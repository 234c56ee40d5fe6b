// Which physical board each device name stands for. "Ezusb-N" is the N-th attached board, except
// that a person may choose the board behind "Ezusb-0": a program's own option (ChooseEzusbBoard),
// else the environment variable FX2_CONTROL_BOARD, else it is the first board as before. Programs
// keep opening "Ezusb-0" and need not know which board that is.
#pragma once

#include <optional>
#include <string>

#include "driver/board_selector.h"

struct BoardChoice {
    BoardSelector selector;
    // How the person said it, for messages: "--board 1-1.4", "FX2_CONTROL_BOARD=1".
    std::string saidAs;
};

// A program's choice for "Ezusb-0", which FX2_CONTROL_BOARD then no longer changes; nothing (an
// empty choice) returns it to the variable. Boards this thread opens from now on follow it; other
// threads keep their own. Returns the choice it replaces.
std::optional<BoardChoice> ChooseEzusbBoard(std::optional<BoardChoice> choice);

// What stands behind "Ezusb-index": a choice that a person made, or nothing when the name keeps
// its own index. On a malformed FX2_CONTROL_BOARD, reports it and sets malformed.
std::optional<BoardChoice> ChosenBoardFor(unsigned index, bool& malformed);
