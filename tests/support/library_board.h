// A board opened through the library's C API for one test, closed when it goes, so that the
// test's emulated board can go after it.
#pragma once

#include <fx2control.h>

struct LibraryBoard {
    fx2_board* board = nullptr;
    int status = FX2_OK;
    explicit LibraryBoard(const char* selector = nullptr) : status(fx2_open(selector, &board)) {}
    ~LibraryBoard() { fx2_close(board); }
    LibraryBoard(const LibraryBoard&) = delete;
    LibraryBoard& operator=(const LibraryBoard&) = delete;
};
