// fx2_open and fx2_close: a board through UsbBoard's Open and Close, as the window opens it.
#include <string>

#include "call_reasons.h"
#include "driver/board_choice.h"
#include "error_codes.h"
#include "fx2control.h"
#include "open_boards.h"
#include "platform/last_error.h"

namespace {

using fx2lib::CallReasons;

int OpenChosenBoard(const char* selector, const char* description, fx2_board** board) {
    CallReasons reasons;
    if (board == nullptr) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT, "fx2_open got NULL for the board");
    }
    *board = nullptr;
    // No selector: the driver reads FX2_CONTROL_BOARD, as the window's open does.
    std::optional<BoardChoice> choice;
    if (selector != nullptr) {
        const auto parsed = ParseBoardSelector(selector);
        if (!parsed) {
            return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                                "bad board selector '" + std::string(selector) + "': expected " +
                                    kBoardSelectorForm);
        }
        choice = BoardChoice{*parsed, description != nullptr ? std::string(description)
                                                             : "selector " + std::string(selector)};
    }
    auto opened = std::make_shared<fx2lib::OpenBoard>();
    // The choice is this thread's, for this open alone: other threads open theirs meanwhile.
    const std::optional<BoardChoice> before = ChooseEzusbBoard(std::move(choice));
    const HANDLE handle = opened->board.Open(kBoardDeviceName);
    const DWORD why = GetLastError();
    ChooseEzusbBoard(before);
    if (handle == INVALID_HANDLE_VALUE) {
        const int code = fx2lib::ErrorOfLastError(why);
        return reasons.Fail(code, std::string("could not open the board: ") + fx2_strerror(code));
    }
    opened->board.handle = handle;
    *board = fx2lib::KeepOpenBoard(std::move(opened));
    return FX2_OK;
}

}  // namespace

extern "C" int fx2_open(const char* selector, fx2_board** board) {
    return OpenChosenBoard(selector, nullptr, board);
}

extern "C" int fx2_open_described(const char* selector, const char* description,
                                  fx2_board** board) {
    return OpenChosenBoard(selector, description, board);
}

extern "C" void fx2_close(fx2_board* board) {
    const auto opened = fx2lib::ForgetOpenBoard(board);
    if (opened == nullptr) {
        return;
    }
    // Waits for a request another thread has under way.
    const std::lock_guard lock(opened->mutex);
    opened->closed = true;
    if (opened->board.handle != INVALID_HANDLE_VALUE) {
        opened->board.Close(opened->board.handle);
    }
}
