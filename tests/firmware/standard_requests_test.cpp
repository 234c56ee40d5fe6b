// What a host needs to enumerate the loaded board, and what the firmware must refuse, run on the
// real image in the simulated chip.
#include <memory>
#include <string>
#include <string_view>

#include "emulator/model/board_model.h"
#include "emulator/model/board_strings.h"
#include "tests/firmware/firmware_chip.h"
#include "text/hex_format.h"

namespace {

struct RequestCase {
    std::string_view what;
    SetupPacket setup;
    std::string_view reply;  // the data stage in hexadecimal, "" for none, or "stall"
    bool afterBusReset = false;
};

std::string Show(const std::optional<ChipReply>& reply) {
    if (!reply) {
        return "simulation failed";
    }
    if (!reply->protocolError.empty()) {
        return "protocol error: " + reply->protocolError;
    }
    if (!reply->answered) {
        return "no answer";
    }
    if (reply->stalled) {
        return "stall";
    }
    return FormatHexBytes(reply->data, " ");
}

constexpr std::string_view kDevice = "12 01 00 02 FF FF FF 40 B4 04 13 86 01 00 01 02 00 01";
constexpr std::string_view kConfiguration = "09 02 12 00 01 01 00 80 32 09 04 00 00 00 FF FF FF 00";
constexpr std::string_view kProduct =
    "24 03 66 00 78 00 32 00 2D 00 63 00 6F 00 6E 00 74 00 72 00 6F 00 6C 00 20 00 62 00 6F 00 "
    "61 00 72 00 64 00";

// In order, on one chip: configuration requests depend on those before them.
constexpr RequestCase kCases[] = {
    // Enumeration as the host does it: 8 bytes of the device descriptor first.
    {"device descriptor, first 8 bytes", {0x80, 6, 0x0100, 0, 8}, kDevice.substr(0, 23)},
    {"device descriptor", {0x80, 6, 0x0100, 0, 0x40}, kDevice},
    {"configuration, header only", {0x80, 6, 0x0200, 0, 9}, kConfiguration.substr(0, 26)},
    {"configuration, whole", {0x80, 6, 0x0200, 0, 0xFF}, kConfiguration},
    {"device qualifier", {0x80, 6, 0x0600, 0, 10}, "0A 06 00 02 FF FF FF 40 01 00"},
    {"other-speed configuration",
     {0x80, 6, 0x0700, 0, 0xFF},
     "09 07 12 00 01 01 00 80 32 09 04 00 00 00 FF FF FF 00"},
    {"languages", {0x80, 6, 0x0300, 0, 0xFF}, "04 03 09 04"},
    {"product string: what the udev rule looks for", {0x80, 6, 0x0302, 0x0409, 0xFF}, kProduct},
    {"no string 3", {0x80, 6, 0x0303, 0x0409, 0xFF}, "stall"},
    {"no second configuration", {0x80, 6, 0x0201, 0, 0xFF}, "stall"},
    {"interface descriptors are not fetched alone", {0x80, 6, 0x0400, 0, 0xFF}, "stall"},
    {"wLength 0 gets no data stage", {0x80, 6, 0x0100, 0, 0}, ""},
    {"set address: the core's business", {0x00, 5, 7, 0, 0}, ""},
    {"not configured yet", {0x80, 8, 0, 0, 1}, "00"},
    {"set configuration 1", {0x00, 9, 1, 0, 0}, ""},
    {"configured", {0x80, 8, 0, 0, 1}, "01"},
    {"no configuration 2", {0x00, 9, 2, 0, 0}, "stall"},
    {"still configured", {0x80, 8, 0, 0, 1}, "01"},
    {"a bus reset unconfigures the board", {0x80, 8, 0, 0, 1}, "00", true},
    {"configured again", {0x00, 9, 1, 0, 0}, ""},
    {"configured once more", {0x80, 8, 0, 0, 1}, "01"},
    {"interface 0 has alternate setting 0", {0x81, 10, 0, 0, 1}, "00"},
    {"set alternate setting 0", {0x01, 11, 0, 0, 0}, ""},
    {"no alternate setting 1", {0x01, 11, 1, 0, 0}, "stall"},
    {"no interface 1", {0x81, 10, 0, 1, 1}, "stall"},
    {"device status", {0x80, 0, 0, 0, 2}, "00 00"},
    {"interface status", {0x81, 0, 0, 0, 2}, "00 00"},
    {"endpoint 0 status", {0x82, 0, 0, 0x80, 2}, "00 00"},
    {"no endpoint 1", {0x82, 0, 0, 0x81, 2}, "stall"},
    {"no interface 1 status", {0x81, 0, 0, 1, 2}, "stall"},
    {"no remote wake-up", {0x00, 3, 1, 0, 0}, "stall"},
    {"no features to clear", {0x02, 1, 0, 0x81, 0}, "stall"},
    {"class request", {0x21, 0, 0, 0, 0}, "stall"},
    {"vendor request to the board", {0x40, 2, 0x00FF, 1, 0}, "stall"},
    {"reserved request type", {0xE0, 0, 0, 0, 2}, "stall"},
};

TEST_F(FirmwareChipTest, AnswersWhatAHostAsksAndStallsTheRest) {
    for (const RequestCase& request : kCases) {
        if (request.afterBusReset) {
            ASSERT_TRUE(chip.BusReset()) << request.what;
        }
        EXPECT_EQ(Show(chip.Setup(request.setup)), request.reply) << request.what;
    }
}

// The emulated board names itself with the firmware's strings, so that a board listed under the
// virtual board reads as a board loaded with the firmware does.
TEST_F(FirmwareChipTest, TheEmulatedBoardsStringsAreTheFirmwares) {
    BoardWithStrings emulated(std::make_unique<BoardModel>(), BoardStrings(kFirmwareProduct));
    for (const unsigned index : {0u, 1u, 2u, 3u}) {
        const SetupPacket request{0x80, 6, static_cast<std::uint16_t>(0x0300 | index),
                                  static_cast<std::uint16_t>(index == 0 ? 0 : 0x0409), 0xFF};
        const BoardAnswer answer = emulated.Answer(request);
        const std::string shown =
            answer.outcome == RequestOutcome::Stalled ? "stall" : FormatHexBytes(answer.data, " ");
        EXPECT_EQ(Show(chip.Setup(request)), shown) << "string " << index;
    }
}

}  // namespace
