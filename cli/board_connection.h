// The board for one fx2ctl command, reached exactly as the window reaches it: UsbBoard opens the
// name "Ezusb-0" (the board a person chose, see driver/board_choice.h) and sends the board's own
// requests; closed when the connection goes. Each failure is said on standard error after the
// driver's reason line, naming what failed; a refusal (a stall, which the driver does not
// report) is named as one.
#pragma once

#include <cstdint>
#include <optional>

#include "board/usb_board.h"
#include "driver/board_choice.h"

class BoardConnection {
public:
    BoardConnection() = default;
    ~BoardConnection() { Close(); }
    BoardConnection(const BoardConnection&) = delete;
    BoardConnection& operator=(const BoardConnection&) = delete;

    // choice: which board, as the person said it; nothing for the first.
    bool Open(const std::optional<BoardChoice>& choice);
    // The board's answer to the mode request: the word it accepted.
    std::optional<std::uint16_t> SendMode(std::uint16_t word);
    bool Write(std::uint8_t port, std::uint8_t value);
    // The port's value as the window computes it, reply[1] * 256 + reply[0].
    std::optional<std::int32_t> Read(std::uint8_t port);
    void Close();

private:
    UsbBoard board_;
};
