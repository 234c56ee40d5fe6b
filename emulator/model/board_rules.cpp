#include "emulator/model/board_rules.h"

#include <algorithm>

#include "protocol/mode_word.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using PortBytes = std::array<std::uint8_t, kBoardPortCount>;

constexpr std::uint8_t kMode = BOARD_MODE_REQUEST;
constexpr std::uint8_t kWrite = BOARD_WRITE_PORT_REQUEST;
constexpr std::uint8_t kRead = BOARD_READ_PORT_REQUEST;
constexpr std::uint8_t kFeatures = BOARD_FEATURES_REQUEST;
constexpr std::uint8_t kChange = BOARD_CHANGE_PINS_REQUEST;
constexpr std::uint8_t kDirections = BOARD_SET_DIRECTIONS_REQUEST;
constexpr std::uint8_t kState = BOARD_READ_STATE_REQUEST;

constexpr SetupPacket Request(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                              std::uint16_t length = kBoardReplyLength,
                              std::uint8_t requestType = kBoardRequestType) {
    return {requestType, request, value, index, length};
}

// Version 2's requests as a host sends them: wValue 0, and the data stage in their direction.
constexpr SetupPacket In(std::uint8_t request, std::uint16_t length, std::uint16_t index = 0) {
    return {kBoardRequestType, request, 0, index, length};
}
constexpr SetupPacket Out(std::uint8_t request, std::uint16_t index, std::uint16_t length) {
    return {kBoardRequestTypeOut, request, 0, index, length};
}

BoardReply Reply(std::uint8_t low, std::uint8_t high) { return Bytes{low, high}; }
BoardReply Reply(Bytes bytes) { return bytes; }
// What a request that changes the board answers: its status stage, no data.
const BoardReply kDone = Bytes{};
const BoardReply kStall = std::nullopt;

BoardPorts Ports(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint8_t e,
                 std::uint16_t mode) {
    return {{a, b, c, d, e}, kConformancePortAPins, mode, DirectionsOfModeWord(mode)};
}
BoardPorts Ports(PortBytes latches, std::uint16_t mode, PortBytes directions) {
    return {latches, kConformancePortAPins, mode, directions};
}

// The latches once every port has been written, and after port B is written again.
const BoardPorts kAllWritten = Ports(0x77, 0xA5, 0x11, 0x3C, 0x22, 0x0954);
const BoardPorts kSettled = Ports(0x77, 0xFF, 0x11, 0x3C, 0x22, 0x0954);
// Every port an input, before version 2's requests.
const BoardPorts kInputs = Ports(0x77, 0xFF, 0x11, 0x3C, 0x22, 0);

// Through version 2's requests: the program's mode word, then the latches the pin changes leave,
// then the output enables the directions leave.
constexpr PortBytes kWholePorts = {0x00, 0xFF, 0xFF, 0xFF, 0xFF};
const BoardPorts kProgramsMode = Ports({0x77, 0xFF, 0x11, 0x3C, 0x22}, 0x0954, kWholePorts);
const BoardPorts kChanged = Ports({0x7F, 0x44, 0x10, 0xFC, 0xDD}, 0x0954, kWholePorts);
constexpr PortBytes kMixed = {0x81, 0xF0, 0xFE, 0x00, 0x3F};
const BoardPorts kDirected = Ports({0x7F, 0xA5, 0x10, 0xFC, 0xDD}, 0x0954, kMixed);

const std::vector<BoardProtocolStep> kSteps = {
    // Powered up, the board acts as if it had the mode word 0: every port an input.
    {"port A reads its pins before any mode word", Request(kRead, 0, 0),
     Reply(kConformancePortAPins, 0), Ports(0, 0, 0, 0, 0, 0)},
    {"port B as an input reads its open pins", Request(kRead, 0, 1), Reply(0xFF, 0),
     Ports(0, 0, 0, 0, 0, 0)},
    {"write port B while an input", Request(kWrite, 0x0033, 1), Reply(0, 0),
     Ports(0, 0x33, 0, 0, 0, 0)},
    {"port B still reads its pins", Request(kRead, 0, 1), Reply(0xFF, 0),
     Ports(0, 0x33, 0, 0, 0, 0)},
    // The program's own requests.
    {"mode word of the program's setting", Request(kMode, 0x0954, 0), Reply(0x54, 0x09),
     Ports(0, 0x33, 0, 0, 0, 0x0954)},
    {"port B, now an output, drives what was written before", Request(kRead, 0, 1), Reply(0x33, 0),
     Ports(0, 0x33, 0, 0, 0, 0x0954)},
    {"write port B", Request(kWrite, 0x00A5, 1), Reply(0, 0), Ports(0, 0xA5, 0, 0, 0, 0x0954)},
    {"write port D", Request(kWrite, 0x003C, 3), Reply(0, 0), Ports(0, 0xA5, 0, 0x3C, 0, 0x0954)},
    {"write port C", Request(kWrite, 0x0011, 2), Reply(0, 0),
     Ports(0, 0xA5, 0x11, 0x3C, 0, 0x0954)},
    {"write port E", Request(kWrite, 0x0022, 4), Reply(0, 0),
     Ports(0, 0xA5, 0x11, 0x3C, 0x22, 0x0954)},
    {"write port A sets its latch only", Request(kWrite, 0x0077, 0), Reply(0, 0), kAllWritten},
    {"read port A gives its pins, not its latch", Request(kRead, 0, 0),
     Reply(kConformancePortAPins, 0), kAllWritten},
    {"read port B", Request(kRead, 0, 1), Reply(0xA5, 0), kAllWritten},
    {"read port C", Request(kRead, 0, 2), Reply(0x11, 0), kAllWritten},
    {"read port D", Request(kRead, 0, 3), Reply(0x3C, 0), kAllWritten},
    {"read port E", Request(kRead, 0, 4), Reply(0x22, 0), kAllWritten},
    // Port numbers and values are masked, not refused.
    {"write index 9 is port B, value's high byte dropped", Request(kWrite, 0x12FF, 9), Reply(0, 0),
     kSettled},
    {"read index 0xFF0B is port D", Request(kRead, 0, 0xFF0B), Reply(0x3C, 0), kSettled},
    // No such port.
    {"write port 5 stalls", Request(kWrite, 0x0055, 5), kStall, kSettled},
    {"write index 13 is port 5 and stalls", Request(kWrite, 0x0055, 13), kStall, kSettled},
    {"read port 6 stalls", Request(kRead, 0, 6), kStall, kSettled},
    {"read port 7 stalls", Request(kRead, 0, 7), kStall, kSettled},
    // No such request.
    {"request 1 stalls", Request(1, 0, 0), kStall, kSettled},
    {"request 9 stalls", Request(9, 0, 1), kStall, kSettled},
    {"request 0xFF stalls", Request(0xFF, 0, 0), kStall, kSettled},
    // Not a vendor request to the device with its data stage to the host.
    {"write port with its data stage to the board (0x40) stalls",
     Request(kWrite, 0x0099, 1, 2, kBoardRequestTypeOut),
     kStall,
     kSettled,
     {0x99, 0x00}},
    {"to an interface (0xC1) stalls", Request(kRead, 0, 1, 2, 0xC1), kStall, kSettled},
    {"class request (0xA0) stalls", Request(kMode, 0x0954, 0, 2, 0xA0), kStall, kSettled},
    // The data stage must have room for the reply.
    {"wLength 1 stalls", Request(kRead, 0, 1, 1), kStall, kSettled},
    {"wLength 0 stalls and writes nothing", Request(kWrite, 0x0044, 1, 0), kStall, kSettled},
    {"wLength 64 gets the 2-byte reply", Request(kRead, 0, 1, 64), Reply(0xFF, 0), kSettled},
    // The mode word is stored as it comes.
    {"mode word ignores wIndex", Request(kMode, 0xDFFF, 5), Reply(0xFF, 0xDF),
     Ports(0x77, 0xFF, 0x11, 0x3C, 0x22, 0xDFFF)},
    {"port A as an output reads its latch, not its pins", Request(kRead, 0, 0), Reply(0x77, 0),
     Ports(0x77, 0xFF, 0x11, 0x3C, 0x22, 0xDFFF)},
    {"mode word 0", Request(kMode, 0, 0), Reply(0, 0), kInputs},
    {"port D as an input again reads its open pins", Request(kRead, 0, 3), Reply(0xFF, 0), kInputs},

    // Version 2. What the board offers.
    {"features: version 2, pins, directions and state", In(kFeatures, 4),
     Reply({BOARD_PROTOCOL_VERSION, 0, kBoardOffers & 0xFF, kBoardOffers >> 8}), kInputs},
    {"features with wLength 64 gets its 4 bytes", In(kFeatures, 64),
     Reply({BOARD_PROTOCOL_VERSION, 0, kBoardOffers & 0xFF, kBoardOffers >> 8}), kInputs},
    {"features with wLength 3 stalls", In(kFeatures, 3), kStall, kInputs},
    {"features with wIndex 1 stalls", In(kFeatures, 4, 1), kStall, kInputs},
    {"features with wValue 1 stalls", Request(kFeatures, 1, 0, 4), kStall, kInputs},
    {"features to the board (0x40) stalls", Out(kFeatures, 0, 0), kStall, kInputs},
    // The whole board in one request.
    {"state of a board whose pins are all inputs", In(kState, BOARD_STATE_LENGTH),
     Reply({0x5A, 0xFF, 0xFF, 0xFF, 0xFF, 0x77, 0xFF, 0x11, 0x3C, 0x22, 0, 0, 0, 0, 0, 0, 0}),
     kInputs},
    {"state with wLength 16 stalls", In(kState, 16), kStall, kInputs},
    {"state with wIndex 2 stalls", In(kState, BOARD_STATE_LENGTH, 2), kStall, kInputs},
    {"state to the board (0x40) stalls", Out(kState, 0, 0), kStall, kInputs},
    {"mode word makes ports B to E outputs, every pin", Request(kMode, 0x0954, 0),
     Reply(0x54, 0x09), kProgramsMode},
    // Pins changed by masks: one at a time, then all three at once, where set beats clear and
    // toggle comes last.
    {"clear pins of port B",
     Out(kChange, 1, 3),
     kDone,
     Ports({0x77, 0x0F, 0x11, 0x3C, 0x22}, 0x0954, kWholePorts),
     {0x00, 0xF0, 0x00}},
    {"set a pin of port B",
     Out(kChange, 1, 3),
     kDone,
     Ports({0x77, 0x8F, 0x11, 0x3C, 0x22}, 0x0954, kWholePorts),
     {0x80, 0x00, 0x00}},
    {"toggle pins of port B",
     Out(kChange, 1, 3),
     kDone,
     Ports({0x77, 0x8C, 0x11, 0x3C, 0x22}, 0x0954, kWholePorts),
     {0x00, 0x00, 0x03}},
    {"set, clear and toggle port B at once",
     Out(kChange, 1, 3),
     kDone,
     Ports({0x77, 0x44, 0x11, 0x3C, 0x22}, 0x0954, kWholePorts),
     {0x41, 0xC1, 0x09}},
    {"port B reads the latch the masks left", Request(kRead, 0, 1), Reply(0x44, 0),
     Ports({0x77, 0x44, 0x11, 0x3C, 0x22}, 0x0954, kWholePorts)},
    {"change pins of port A, an input: its latch only",
     Out(kChange, 0, 3),
     kDone,
     Ports({0x7F, 0x44, 0x11, 0x3C, 0x22}, 0x0954, kWholePorts),
     {0x0F, 0x00, 0x00}},
    {"port A still reads its pins", Request(kRead, 0, 0), Reply(kConformancePortAPins, 0),
     Ports({0x7F, 0x44, 0x11, 0x3C, 0x22}, 0x0954, kWholePorts)},
    {"change pins of port C",
     Out(kChange, 2, 3),
     kDone,
     Ports({0x7F, 0x44, 0x10, 0x3C, 0x22}, 0x0954, kWholePorts),
     {0x00, 0x01, 0x00}},
    {"change pins of port D",
     Out(kChange, 3, 3),
     kDone,
     Ports({0x7F, 0x44, 0x10, 0xFC, 0x22}, 0x0954, kWholePorts),
     {0xC0, 0x00, 0x00}},
    {"change pins of port E", Out(kChange, 4, 3), kDone, kChanged, {0x00, 0x00, 0xFF}},
    {"change pins of port 5 stalls", Out(kChange, 5, 3), kStall, kChanged, {0xFF, 0, 0}},
    {"change pins of index 9 stalls: version 2 masks no port",
     Out(kChange, 9, 3),
     kStall,
     kChanged,
     {0xFF, 0, 0}},
    {"change pins with wLength 2 stalls", Out(kChange, 1, 2), kStall, kChanged, {0xFF, 0}},
    {"change pins with wLength 4 stalls", Out(kChange, 1, 4), kStall, kChanged, {0xFF, 0, 0, 0}},
    {"change pins whose data stage brings 2 of its 3 bytes stalls",
     Out(kChange, 1, 3),
     kStall,
     kChanged,
     {0xFF, 0}},
    {"change pins with wLength 0 stalls", Out(kChange, 1, 0), kStall, kChanged},
    {"change pins with wValue 1 stalls",
     Request(kChange, 1, 1, 3, kBoardRequestTypeOut),
     kStall,
     kChanged,
     {0xFF, 0, 0}},
    {"change pins as a read (0xC0) stalls", In(kChange, 3, 1), kStall, kChanged},
    // Single pins' directions.
    {"port B's low pins become inputs",
     Out(kDirections, 1, 2),
     kDone,
     Ports({0x7F, 0x44, 0x10, 0xFC, 0xDD}, 0x0954, {0x00, 0xF0, 0xFF, 0xFF, 0xFF}),
     {0x0F, 0x00}},
    {"port B reads its latch on its outputs, its open pins on its inputs", Request(kRead, 0, 1),
     Reply(0x4F, 0), Ports({0x7F, 0x44, 0x10, 0xFC, 0xDD}, 0x0954, {0x00, 0xF0, 0xFF, 0xFF, 0xFF})},
    {"write port B sets its whole latch and no direction", Request(kWrite, 0x00A5, 1), Reply(0, 0),
     Ports({0x7F, 0xA5, 0x10, 0xFC, 0xDD}, 0x0954, {0x00, 0xF0, 0xFF, 0xFF, 0xFF})},
    {"port B reads the new latch on its outputs alone", Request(kRead, 0, 1), Reply(0xAF, 0),
     Ports({0x7F, 0xA5, 0x10, 0xFC, 0xDD}, 0x0954, {0x00, 0xF0, 0xFF, 0xFF, 0xFF})},
    {"port A's pins 0 and 7 become outputs, the mask keeping the rest",
     Out(kDirections, 0, 2),
     kDone,
     Ports({0x7F, 0xA5, 0x10, 0xFC, 0xDD}, 0x0954, {0x81, 0xF0, 0xFF, 0xFF, 0xFF}),
     {0x81, 0xFF}},
    {"port A reads its latch on pins 0 and 7, its pins on the rest", Request(kRead, 0, 0),
     Reply(0x5B, 0), Ports({0x7F, 0xA5, 0x10, 0xFC, 0xDD}, 0x0954, {0x81, 0xF0, 0xFF, 0xFF, 0xFF})},
    {"port C's pin 0 becomes an input",
     Out(kDirections, 2, 2),
     kDone,
     Ports({0x7F, 0xA5, 0x10, 0xFC, 0xDD}, 0x0954, {0x81, 0xF0, 0xFE, 0xFF, 0xFF}),
     {0x01, 0x00}},
    {"every pin of port D becomes an input",
     Out(kDirections, 3, 2),
     kDone,
     Ports({0x7F, 0xA5, 0x10, 0xFC, 0xDD}, 0x0954, {0x81, 0xF0, 0xFE, 0x00, 0xFF}),
     {0xFF, 0x00}},
    {"port E's high pins take the directions given",
     Out(kDirections, 4, 2),
     kDone,
     kDirected,
     {0xF0, 0x30}},
    {"directions of port 5 stall", Out(kDirections, 5, 2), kStall, kDirected, {0xFF, 0xFF}},
    {"directions of index 0x0101 stall",
     Out(kDirections, 0x0101, 2),
     kStall,
     kDirected,
     {0xFF, 0xFF}},
    {"directions with wLength 1 stall", Out(kDirections, 1, 1), kStall, kDirected, {0xFF}},
    {"directions with wLength 3 stall", Out(kDirections, 1, 3), kStall, kDirected, {0xFF, 0xFF, 0}},
    {"directions whose data stage brings 1 of its 2 bytes stall",
     Out(kDirections, 1, 2),
     kStall,
     kDirected,
     {0xFF}},
    {"directions with wValue 1 stall",
     Request(kDirections, 1, 1, 2, kBoardRequestTypeOut),
     kStall,
     kDirected,
     {0xFF, 0xFF}},
    {"directions as a read (0xC0) stall", In(kDirections, 2, 1), kStall, kDirected},
    // The state shows what the mode word and the directions made of the ports.
    {"state: levels pin by pin, latches, enables, mode word", In(kState, 64),
     Reply({0x5B, 0xAF, 0x11, 0xFF, 0xDD, 0x7F, 0xA5, 0x10, 0xFC, 0xDD, 0x81, 0xF0, 0xFE, 0x00,
            0x3F, 0x54, 0x09}),
     kDirected},
    {"a mode word sets whole ports again, every one an output", Request(kMode, 0x0955, 0),
     Reply(0x55, 0x09),
     Ports({0x7F, 0xA5, 0x10, 0xFC, 0xDD}, 0x0955, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
    {"state with the new mode word: every level its latch", In(kState, BOARD_STATE_LENGTH),
     Reply({0x7F, 0xA5, 0x10, 0xFC, 0xDD, 0x7F, 0xA5, 0x10, 0xFC, 0xDD, 0xFF, 0xFF, 0xFF, 0xFF,
            0xFF, 0x55, 0x09}),
     Ports({0x7F, 0xA5, 0x10, 0xFC, 0xDD}, 0x0955, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
};

bool PortFieldAccepts(const BoardRequestRule& rule, std::uint16_t index) {
    switch (rule.port) {
        case BoardPortField::Masked:
            return (index & kBoardPortIndexMask) < kBoardPortCount;
        case BoardPortField::Ignored:
            return true;
        case BoardPortField::Exact:
            return index < kBoardPortCount;
        case BoardPortField::None:
            return index == 0;
    }
    return false;
}

}  // namespace

const BoardRequestRule* FindBoardRequest(std::uint8_t request) {
    const auto* found =
        std::find_if(kBoardRequests.begin(), kBoardRequests.end(),
                     [request](const auto& rule) { return rule.request == request; });
    return found == kBoardRequests.end() ? nullptr : found;
}

std::optional<AcceptedBoardRequest> AcceptBoardRequest(const SetupPacket& setup,
                                                       std::span<const std::uint8_t> data) {
    const BoardRequestRule* rule = FindBoardRequest(setup.request);
    if (rule == nullptr || setup.requestType != rule->requestType) {
        return std::nullopt;
    }
    const bool reads = (rule->requestType & 0x80) != 0;
    const bool lengthFits = reads ? setup.length >= rule->dataLength
                                  : setup.length == rule->dataLength && data.size() == setup.length;
    if (!lengthFits || (rule->valueMustBeZero && setup.value != 0) ||
        !PortFieldAccepts(*rule, setup.index)) {
        return std::nullopt;
    }
    const std::size_t port =
        rule->port == BoardPortField::Masked || rule->port == BoardPortField::Exact
            ? setup.index & kBoardPortIndexMask
            : 0;
    return AcceptedBoardRequest{rule, port};
}

std::array<std::uint8_t, kBoardPortCount> DirectionsOfModeWord(std::uint16_t modeWord) {
    std::array<std::uint8_t, kBoardPortCount> directions{};
    for (std::size_t port = 0; port < kBoardPortCount; ++port) {
        directions[port] = MODE_PORT_IS_OUTPUT(modeWord, port) ? 0xFF : 0x00;
    }
    return directions;
}

std::span<const BoardProtocolStep> BoardProtocolSteps() { return kSteps; }
