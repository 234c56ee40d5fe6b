// The board for one fx2ctl command, through the library as any other program reaches it: opened
// as the person chose it, closed when the connection goes. Each failure is said on standard
// error after the driver's reason line, naming what failed; a refusal (a stall, which the driver
// does not report) is named as one.
#pragma once

#include <fx2control.h>

#include <cstdint>
#include <optional>

#include "cli/arguments.h"

class BoardConnection {
public:
    BoardConnection() = default;
    ~BoardConnection() { fx2_close(board_); }
    BoardConnection(const BoardConnection&) = delete;
    BoardConnection& operator=(const BoardConnection&) = delete;

    // choice: which board, as the person said it; nothing for the first.
    bool Open(const std::optional<ChosenBoard>& choice);
    // Sends the word and returns it once the board took it.
    std::optional<std::uint16_t> SendMode(std::uint16_t word);
    bool Write(std::uint8_t port, std::uint8_t value);
    // The port's value as the window computes it, reply[1] * 256 + reply[0].
    std::optional<std::uint32_t> Read(std::uint8_t port);

private:
    fx2_board* board_ = nullptr;
};

// What read, write and watch do before their own requests: open the board and send it the mode
// word, as OpenUSB does, since the ports take their directions from it (unless --no-mode).
// False, with the failure said, if the board could not be opened or refused the word.
bool OpenAndSetMode(BoardConnection& board, const Invocation& invocation);
