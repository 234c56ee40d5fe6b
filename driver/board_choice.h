// Which physical board "Ezusb-0" stands for when a person chose one: the program's own option
// (the window's --board), handed to the driver where the program starts (ezusb_driver.h).
// Without a choice the core reads FX2_CONTROL_BOARD, else it is the first board.
#pragma once

#include <string>

#include "driver/board_selector.h"

struct BoardChoice {
    BoardSelector selector;
    // How the person said it: "--board 1-1.4".
    std::string saidAs;
};
