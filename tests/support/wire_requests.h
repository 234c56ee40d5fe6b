// The board's three requests as they travel on the wire, for tests that compare what a board
// received with what they expect.
#pragma once

#include <cstdint>

#include "emulator/model/setup_packet.h"
#include "protocol/board_protocol.h"

inline SetupPacket Mode(std::uint16_t word) { return {0xC0, BOARD_MODE_REQUEST, word, 0, 2}; }
inline SetupPacket Write(std::uint8_t port, std::uint8_t value) {
    return {0xC0, BOARD_WRITE_PORT_REQUEST, value, port, 2};
}
inline SetupPacket Read(std::uint8_t port) { return {0xC0, BOARD_READ_PORT_REQUEST, 0, port, 2}; }
