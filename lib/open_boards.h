// The boards the library has open. A board's handle for its user is a token, never an address
// and never reused, so that a board used after fx2_close (or a pointer that never was a board)
// is told apart from an open one instead of reaching freed memory.
#pragma once

#include <memory>
#include <mutex>

#include "board/usb_board.h"
#include "fx2control.h"

namespace fx2lib {

struct OpenBoard {
    // One request at a time: a board used from two threads takes them in turns.
    std::mutex mutex;
    UsbBoard board;
    // Closed by fx2_close while another thread waited for the board.
    bool closed = false;
    // Unplugged: nothing more is sent.
    bool gone = false;
};

// Keeps the board and returns its token.
fx2_board* KeepOpenBoard(std::shared_ptr<OpenBoard> board);

// The open board behind a token, or null.
std::shared_ptr<OpenBoard> FindOpenBoard(const fx2_board* token);

// Takes the board behind a token out of the table and returns it, or null.
std::shared_ptr<OpenBoard> ForgetOpenBoard(const fx2_board* token);

}  // namespace fx2lib
