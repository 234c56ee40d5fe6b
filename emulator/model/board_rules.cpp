#include "emulator/model/board_rules.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kMode = BOARD_MODE_REQUEST;
constexpr std::uint8_t kWrite = BOARD_WRITE_PORT_REQUEST;
constexpr std::uint8_t kRead = BOARD_READ_PORT_REQUEST;

constexpr SetupPacket Request(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                              std::uint16_t length = kBoardReplyLength,
                              std::uint8_t requestType = kBoardRequestType) {
    return {requestType, request, value, index, length};
}

constexpr BoardReply Reply(std::uint8_t low, std::uint8_t high) {
    return std::array<std::uint8_t, kBoardReplyLength>{low, high};
}

constexpr BoardReply kStall = std::nullopt;

constexpr BoardPorts Ports(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d,
                           std::uint8_t e, std::uint16_t mode) {
    return {{a, b, c, d, e}, kConformancePortAPins, mode};
}

// The latches once every port has been written, and after port B is written again.
constexpr BoardPorts kAllWritten = Ports(0x77, 0xA5, 0x11, 0x3C, 0x22, 0x0954);
constexpr BoardPorts kSettled = Ports(0x77, 0xFF, 0x11, 0x3C, 0x22, 0x0954);

constexpr std::array kSteps = {
    // Powered up, the board acts as if it had the mode word 0: every port an input.
    BoardProtocolStep{"port A reads its pins before any mode word", Request(kRead, 0, 0),
                      Reply(kConformancePortAPins, 0), Ports(0, 0, 0, 0, 0, 0)},
    BoardProtocolStep{"port B as an input reads its open pins", Request(kRead, 0, 1),
                      Reply(0xFF, 0), Ports(0, 0, 0, 0, 0, 0)},
    BoardProtocolStep{"write port B while an input", Request(kWrite, 0x0033, 1), Reply(0, 0),
                      Ports(0, 0x33, 0, 0, 0, 0)},
    BoardProtocolStep{"port B still reads its pins", Request(kRead, 0, 1), Reply(0xFF, 0),
                      Ports(0, 0x33, 0, 0, 0, 0)},
    // The program's own requests.
    BoardProtocolStep{"mode word of the program's setting", Request(kMode, 0x0954, 0),
                      Reply(0x54, 0x09), Ports(0, 0x33, 0, 0, 0, 0x0954)},
    BoardProtocolStep{"port B, now an output, drives what was written before", Request(kRead, 0, 1),
                      Reply(0x33, 0), Ports(0, 0x33, 0, 0, 0, 0x0954)},
    BoardProtocolStep{"write port B", Request(kWrite, 0x00A5, 1), Reply(0, 0),
                      Ports(0, 0xA5, 0, 0, 0, 0x0954)},
    BoardProtocolStep{"write port D", Request(kWrite, 0x003C, 3), Reply(0, 0),
                      Ports(0, 0xA5, 0, 0x3C, 0, 0x0954)},
    BoardProtocolStep{"write port C", Request(kWrite, 0x0011, 2), Reply(0, 0),
                      Ports(0, 0xA5, 0x11, 0x3C, 0, 0x0954)},
    BoardProtocolStep{"write port E", Request(kWrite, 0x0022, 4), Reply(0, 0),
                      Ports(0, 0xA5, 0x11, 0x3C, 0x22, 0x0954)},
    BoardProtocolStep{"write port A sets its latch only", Request(kWrite, 0x0077, 0), Reply(0, 0),
                      kAllWritten},
    BoardProtocolStep{"read port A gives its pins, not its latch", Request(kRead, 0, 0),
                      Reply(kConformancePortAPins, 0), kAllWritten},
    BoardProtocolStep{"read port B", Request(kRead, 0, 1), Reply(0xA5, 0), kAllWritten},
    BoardProtocolStep{"read port C", Request(kRead, 0, 2), Reply(0x11, 0), kAllWritten},
    BoardProtocolStep{"read port D", Request(kRead, 0, 3), Reply(0x3C, 0), kAllWritten},
    BoardProtocolStep{"read port E", Request(kRead, 0, 4), Reply(0x22, 0), kAllWritten},
    // Port numbers and values are masked, not refused.
    BoardProtocolStep{"write index 9 is port B, value's high byte dropped",
                      Request(kWrite, 0x12FF, 9), Reply(0, 0), kSettled},
    BoardProtocolStep{"read index 0xFF0B is port D", Request(kRead, 0, 0xFF0B), Reply(0x3C, 0),
                      kSettled},
    // No such port.
    BoardProtocolStep{"write port 5 stalls", Request(kWrite, 0x0055, 5), kStall, kSettled},
    BoardProtocolStep{"write index 13 is port 5 and stalls", Request(kWrite, 0x0055, 13), kStall,
                      kSettled},
    BoardProtocolStep{"read port 6 stalls", Request(kRead, 0, 6), kStall, kSettled},
    BoardProtocolStep{"read port 7 stalls", Request(kRead, 0, 7), kStall, kSettled},
    // No such request.
    BoardProtocolStep{"request 1 stalls", Request(1, 0, 0), kStall, kSettled},
    BoardProtocolStep{"request 4 stalls", Request(4, 0, 1), kStall, kSettled},
    BoardProtocolStep{"request 0xFF stalls", Request(0xFF, 0, 0), kStall, kSettled},
    // Not a vendor request to the device with its data stage to the host.
    BoardProtocolStep{"data stage to the board (0x40) stalls", Request(kWrite, 0x0099, 1, 2, 0x40),
                      kStall, kSettled},
    BoardProtocolStep{"to an interface (0xC1) stalls", Request(kRead, 0, 1, 2, 0xC1), kStall,
                      kSettled},
    BoardProtocolStep{"class request (0xA0) stalls", Request(kMode, 0x0954, 0, 2, 0xA0), kStall,
                      kSettled},
    // The data stage must have room for the reply.
    BoardProtocolStep{"wLength 1 stalls", Request(kRead, 0, 1, 1), kStall, kSettled},
    BoardProtocolStep{"wLength 0 stalls and writes nothing", Request(kWrite, 0x0044, 1, 0), kStall,
                      kSettled},
    BoardProtocolStep{"wLength 64 gets the 2-byte reply", Request(kRead, 0, 1, 64), Reply(0xFF, 0),
                      kSettled},
    // The mode word is stored as it comes.
    BoardProtocolStep{"mode word ignores wIndex", Request(kMode, 0xDFFF, 5), Reply(0xFF, 0xDF),
                      Ports(0x77, 0xFF, 0x11, 0x3C, 0x22, 0xDFFF)},
    BoardProtocolStep{"port A as an output reads its latch, not its pins", Request(kRead, 0, 0),
                      Reply(0x77, 0), Ports(0x77, 0xFF, 0x11, 0x3C, 0x22, 0xDFFF)},
    BoardProtocolStep{"mode word 0", Request(kMode, 0, 0), Reply(0, 0),
                      Ports(0x77, 0xFF, 0x11, 0x3C, 0x22, 0)},
    BoardProtocolStep{"port D as an input again reads its open pins", Request(kRead, 0, 3),
                      Reply(0xFF, 0), Ports(0x77, 0xFF, 0x11, 0x3C, 0x22, 0)},
};

}  // namespace

const BoardRequestRule* FindBoardRequest(std::uint8_t request) {
    const auto* found =
        std::find_if(kBoardRequests.begin(), kBoardRequests.end(),
                     [request](const auto& rule) { return rule.request == request; });
    return found == kBoardRequests.end() ? nullptr : found;
}

std::span<const BoardProtocolStep> BoardProtocolSteps() { return kSteps; }
