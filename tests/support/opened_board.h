// A board object that closes whatever it holds when it goes, so that a test's emulated board can
// go after it.
#pragma once

#include "board/usb_board.h"

struct OpenedBoard : UsbBoard {
    ~OpenedBoard() {
        if (handle != INVALID_HANDLE_VALUE) {
            Close(handle);
        }
    }
};
