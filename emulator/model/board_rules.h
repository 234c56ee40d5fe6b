// What the board answers on endpoint 0: the rules of its vendor requests (whose numbers and
// fields are in protocol/board_protocol.h), read both by the emulated board's model and by the
// conformance run that tests any implementation of the board (such as the firmware) against it.
//
// Rules; a request that breaks any of them stalls, and a stalled request changes nothing:
//  1. bRequest must be one of kBoardRequests or an EEPROM request (board_eeprom.h, whose own
//     rules it follows); any other (1 and 9 up included, but for the EEPROM's) stalls.
//  2. bmRequestType must be the request's own: BOARD_REQUEST_TYPE (data stage to the host,
//     vendor request, the device) for the window's three and for the version-2 requests that
//     read, BOARD_REQUEST_TYPE_OUT for those that change the board. Any other direction, type
//     or recipient stalls.
//  3. A request that reads needs a wLength of at least its reply's length (2 for the window's
//     three; 0 or 1 stalls), and the reply is always that long (fewer bytes than a longer
//     wLength allows, as USB permits). A request that changes the board needs a wLength of
//     exactly its data's length, and a data stage that brings that many bytes.
//  4. The window's requests on a port take the port number from wIndex AND 7; 5, 6 and 7 are no
//     port and stall. The other bits of wIndex are ignored, and so is wIndex for the mode
//     request, and wValue for the read. Version 2's name a port by wIndex exactly (0 to 4), or
//     none by wIndex 0; their wValue is 0. Other values are kept for later versions and stall.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "emulator/model/setup_packet.h"
#include "protocol/board_protocol.h"

inline constexpr std::uint8_t kBoardRequestType = BOARD_REQUEST_TYPE;
inline constexpr std::uint8_t kBoardRequestTypeOut = BOARD_REQUEST_TYPE_OUT;
inline constexpr std::uint16_t kBoardReplyLength = BOARD_REPLY_LENGTH;
inline constexpr std::uint16_t kBoardPortIndexMask = BOARD_PORT_INDEX_MASK;
inline constexpr std::size_t kBoardPortCount = BOARD_PORT_COUNT;  // A to E
// What the emulated board offers in its features reply: every version-2 request it answers.
inline constexpr std::uint16_t kBoardOffers =
    BOARD_OFFERS_CHANGE_PINS | BOARD_OFFERS_DIRECTIONS | BOARD_OFFERS_STATE | BOARD_OFFERS_EEPROM;

enum class BoardRequestEffect {
    StoreModeWord,   // mode word := wValue, and every pin of a port as its field says;
                     // replies the word, low byte first
    WritePortLatch,  // latch of the port := low byte of wValue; replies 00 00
    ReadPortState,   // replies the port's level, then 00: pin by pin, the latch bit of an
                     // output and what is on an input (only port A's pins are wired, the others
                     // read MODE_OPEN_PINS)
    ReplyFeatures,   // replies the protocol's version, 0, then kBoardOffers low byte first
    ChangePins,      // latch := ((latch AND NOT clear) OR set) XOR toggle
    SetDirections,   // output enables := (enables AND NOT mask) OR (outputs AND mask)
    ReadBoardState,  // replies the levels, latches and output enables of ports A to E, then the
                     // last mode word, low byte first
};

// How a request's wIndex names a port.
enum class BoardPortField {
    Masked,   // the window's: wIndex AND 7, which must be below 5
    Ignored,  // the mode request's
    Exact,    // version 2's: wIndex itself, 0 to 4
    None,     // version 2's requests of the whole board: wIndex 0
};

struct BoardRequestRule {
    std::uint8_t request;
    std::string_view name;
    std::uint8_t requestType;
    BoardPortField port;
    // The reply's length for a request that reads; the data stage's for one that changes the
    // board.
    std::uint16_t dataLength;
    bool valueMustBeZero;
    BoardRequestEffect effect;
};

inline constexpr std::array<BoardRequestRule, 7> kBoardRequests = {{
    {BOARD_MODE_REQUEST, "MODE", BOARD_REQUEST_TYPE, BoardPortField::Ignored, BOARD_REPLY_LENGTH,
     false, BoardRequestEffect::StoreModeWord},
    {BOARD_WRITE_PORT_REQUEST, "WRITE_PORT", BOARD_REQUEST_TYPE, BoardPortField::Masked,
     BOARD_REPLY_LENGTH, false, BoardRequestEffect::WritePortLatch},
    {BOARD_READ_PORT_REQUEST, "READ_PORT", BOARD_REQUEST_TYPE, BoardPortField::Masked,
     BOARD_REPLY_LENGTH, false, BoardRequestEffect::ReadPortState},
    {BOARD_FEATURES_REQUEST, "FEATURES", BOARD_REQUEST_TYPE, BoardPortField::None,
     BOARD_FEATURES_LENGTH, true, BoardRequestEffect::ReplyFeatures},
    {BOARD_CHANGE_PINS_REQUEST, "CHANGE_PINS", BOARD_REQUEST_TYPE_OUT, BoardPortField::Exact,
     BOARD_CHANGE_PINS_LENGTH, true, BoardRequestEffect::ChangePins},
    {BOARD_SET_DIRECTIONS_REQUEST, "SET_DIRECTIONS", BOARD_REQUEST_TYPE_OUT, BoardPortField::Exact,
     BOARD_SET_DIRECTIONS_LENGTH, true, BoardRequestEffect::SetDirections},
    {BOARD_READ_STATE_REQUEST, "READ_STATE", BOARD_REQUEST_TYPE, BoardPortField::None,
     BOARD_STATE_LENGTH, true, BoardRequestEffect::ReadBoardState},
}};

const BoardRequestRule* FindBoardRequest(std::uint8_t request);

// A request the rules accept: its rule, and the port it names (0 for a request that names none).
struct AcceptedBoardRequest {
    const BoardRequestRule* rule;
    std::size_t port;
};
// The request as rules 1 to 4 take it, with the data stage that came to the board; nothing for
// a stall.
std::optional<AcceptedBoardRequest> AcceptBoardRequest(const SetupPacket& setup,
                                                       std::span<const std::uint8_t> data);

// The reply's bytes (none for a request that changes the board), or nothing for a stall.
using BoardReply = std::optional<std::vector<std::uint8_t>>;

// The visible state of a board: its port latches A to E, port A's input pins, the mode word and
// the output enables of ports A to E (a bit set: an output).
struct BoardPorts {
    std::array<std::uint8_t, kBoardPortCount> latches{};
    std::uint8_t portAPins = 0;
    std::uint16_t modeWord = 0;
    std::array<std::uint8_t, kBoardPortCount> directions{};
    friend bool operator==(const BoardPorts&, const BoardPorts&) = default;
};

// The output enables the mode word gives ports A to E: all of a port's pins, or none.
std::array<std::uint8_t, kBoardPortCount> DirectionsOfModeWord(std::uint16_t modeWord);

// One step of the conformance run: a request sent to a board that has answered all the steps
// before it, with the data stage it carries to the board, what it must reply and what its state
// must be afterwards.
struct BoardProtocolStep {
    std::string_view what;
    SetupPacket setup;
    BoardReply reply;
    BoardPorts after;
    std::vector<std::uint8_t> data{};
};

// The conformance run starts from a board just powered up (latches, output enables and mode word
// 0) whose port A pins read kConformancePortAPins.
inline constexpr std::uint8_t kConformancePortAPins = 0x5A;
std::span<const BoardProtocolStep> BoardProtocolSteps();
