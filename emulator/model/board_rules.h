// What the board answers on endpoint 0: the rules of its vendor requests (whose numbers and
// fields are in protocol/board_protocol.h), read both by the emulated board's model and by the
// conformance run that tests any implementation of the board (such as the firmware) against it.
//
// Rules, in the order they are applied:
//  1. bmRequestType must be BOARD_REQUEST_TYPE (data stage to the host, vendor request, the
//     device); any other direction, type or recipient stalls.
//  2. wLength must be at least BOARD_REPLY_LENGTH (2); 0 or 1 stalls. The reply is always 2
//     bytes (fewer than a longer wLength allows, as USB permits).
//  3. bRequest must be one of kBoardRequests; any other (1 included) stalls.
//  4. Requests on a port take the port number from wIndex AND 7; 5, 6 and 7 are no port and stall.
//     The other bits of wIndex are ignored, and so is wIndex for the mode request.
// A stalled request changes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "emulator/model/setup_packet.h"
#include "protocol/board_protocol.h"

inline constexpr std::uint8_t kBoardRequestType = BOARD_REQUEST_TYPE;
inline constexpr std::uint16_t kBoardReplyLength = BOARD_REPLY_LENGTH;
inline constexpr std::uint16_t kBoardPortIndexMask = BOARD_PORT_INDEX_MASK;
inline constexpr std::size_t kBoardPortCount = BOARD_PORT_COUNT;  // A to E

enum class BoardRequestEffect {
    StoreModeWord,   // mode word := wValue; replies the word, low byte first
    WritePortLatch,  // latch of the port := low byte of wValue; replies 00 00
    ReadPortState,   // replies the port's state, then 00: an output its latch, an input its pins
                     // (which port is which: protocol/mode_word.h; only port A's pins are wired,
                     // the others read MODE_OPEN_PINS)
};

struct BoardRequestRule {
    std::uint8_t request;
    std::string_view name;
    BoardRequestEffect effect;
};

inline constexpr std::array<BoardRequestRule, 3> kBoardRequests = {{
    {BOARD_MODE_REQUEST, "MODE", BoardRequestEffect::StoreModeWord},
    {BOARD_WRITE_PORT_REQUEST, "WRITE_PORT", BoardRequestEffect::WritePortLatch},
    {BOARD_READ_PORT_REQUEST, "READ_PORT", BoardRequestEffect::ReadPortState},
}};

const BoardRequestRule* FindBoardRequest(std::uint8_t request);

// The reply bytes, or nothing for a stall.
using BoardReply = std::optional<std::array<std::uint8_t, kBoardReplyLength>>;

// The visible state of a board: its port latches A to E, port A's input pins and the mode word.
struct BoardPorts {
    std::array<std::uint8_t, kBoardPortCount> latches{};
    std::uint8_t portAPins = 0;
    std::uint16_t modeWord = 0;
    friend bool operator==(const BoardPorts&, const BoardPorts&) = default;
};

// One step of the conformance run: a request sent to a board that has answered all the steps
// before it, what it must reply and what its state must be afterwards.
struct BoardProtocolStep {
    std::string_view what;
    SetupPacket setup;
    BoardReply reply;
    BoardPorts after;
};

// The conformance run starts from a board just powered up (latches and mode word 0) whose port A
// pins read kConformancePortAPins.
inline constexpr std::uint8_t kConformancePortAPins = 0x5A;
std::span<const BoardProtocolStep> BoardProtocolSteps();
