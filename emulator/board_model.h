// The board's behaviour, apart from USB: ports A to E, port A's input pins and the mode word,
// answering setup packets by the rules of board_protocol.h. Not thread-safe.
#pragma once

#include <cstdint>

#include "emulator/board_protocol.h"
#include "emulator/setup_packet.h"

class BoardModel {
public:
    explicit BoardModel(std::uint8_t portAPins = 0);

    // The reply to one request, or nothing when the board stalls it; updates the state.
    BoardReply Answer(const SetupPacket& setup);

    void SetPortAPins(std::uint8_t pins) { ports_.portAPins = pins; }
    const BoardPorts& Ports() const { return ports_; }

private:
    BoardPorts ports_;
};
