// What stands behind the emulated board's USB end: something that answers setup packets by the
// rules of board_protocol.h and shows the state of the board's ports. The board model is one;
// the real firmware running in a simulated chip is another.
#pragma once

#include <cstdint>

#include "emulator/board_protocol.h"
#include "emulator/setup_packet.h"

class BoardBehaviour {
public:
    virtual ~BoardBehaviour() = default;

    // The reply to one request, or nothing when the board stalls it; may change the state.
    virtual BoardReply Answer(const SetupPacket& setup) = 0;
    // What the outside world puts on port A's pins from now on.
    virtual void SetPortAPins(std::uint8_t pins) = 0;
    virtual BoardPorts Ports() const = 0;
};
