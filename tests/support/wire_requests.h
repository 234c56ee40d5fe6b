// The board's requests as they travel on the wire, for tests that compare what a board received
// with what they expect.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

#include "emulator/model/board_event.h"
#include "emulator/model/setup_packet.h"
#include "protocol/board_protocol.h"

inline SetupPacket Mode(std::uint16_t word) { return {0xC0, BOARD_MODE_REQUEST, word, 0, 2}; }
inline SetupPacket Write(std::uint8_t port, std::uint8_t value) {
    return {0xC0, BOARD_WRITE_PORT_REQUEST, value, port, 2};
}
inline SetupPacket Read(std::uint8_t port) { return {0xC0, BOARD_READ_PORT_REQUEST, 0, port, 2}; }

// Version 2's.
inline SetupPacket Features() {
    return {BOARD_REQUEST_TYPE, BOARD_FEATURES_REQUEST, 0, 0, BOARD_FEATURES_LENGTH};
}
inline SetupPacket ChangePins(std::uint8_t port) {
    return {BOARD_REQUEST_TYPE_OUT, BOARD_CHANGE_PINS_REQUEST, 0, port, BOARD_CHANGE_PINS_LENGTH};
}
inline SetupPacket SetDirections(std::uint8_t port) {
    return {BOARD_REQUEST_TYPE_OUT, BOARD_SET_DIRECTIONS_REQUEST, 0, port,
            BOARD_SET_DIRECTIONS_LENGTH};
}
inline SetupPacket ReadState() {
    return {BOARD_REQUEST_TYPE, BOARD_READ_STATE_REQUEST, 0, 0, BOARD_STATE_LENGTH};
}

// A request with the data stage it carried to the board (none for one that reads).
struct WireRequest {
    SetupPacket setup;
    std::vector<std::uint8_t> data{};
    friend bool operator==(const WireRequest&, const WireRequest&) = default;
};

// As the board's log shows it: "40 05 0000 0001 0003 [01 80 00]".
inline void PrintTo(const WireRequest& sent, std::ostream* out) {
    char text[32];
    const SetupPacket& s = sent.setup;
    std::snprintf(text, sizeof text, "%02X %02X %04X %04X %04X", s.requestType, s.request, s.value,
                  s.index, s.length);
    *out << text;
    for (std::size_t i = 0; i < sent.data.size(); ++i) {
        std::snprintf(text, sizeof text, "%s%02X", i == 0 ? " [" : " ", sent.data[i]);
        *out << text;
    }
    *out << (sent.data.empty() ? "" : "]");
}

// The requests among a board's events, each with what it carried to the board.
inline std::vector<WireRequest> WireOf(const std::vector<BoardEvent>& events) {
    std::vector<WireRequest> wire;
    for (const BoardEvent& event : events) {
        if (event.kind == BoardEventKind::Request) {
            wire.push_back({event.setup, event.sent});
        }
    }
    return wire;
}
