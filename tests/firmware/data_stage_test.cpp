// A data stage from the host to the board, as the chip runs one: it holds the host's data until
// the firmware arms EP0 with a write of EP0BCL, the bytes are in EP0BUF once EP0CS's BUSY clears,
// and the firmware clears HSNAK once it has read them. The board's own requests carry 2 or 3
// bytes (the conformance run); the test build's TEST_DATA_REQUEST up to a whole packet
// (firmware/test_requests.h).
#include <string>
#include <vector>

#include "firmware/test_requests.h"
#include "tests/firmware/firmware_chip.h"
#include "text/hex_format.h"

namespace {

std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t first) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(first + 3 * i));
    }
    return bytes;
}

SetupPacket Keep(std::size_t count) {
    return {0x40, TEST_DATA_REQUEST, 0, 0, static_cast<std::uint16_t>(count)};
}
constexpr SetupPacket kGiveBack{0xC0, TEST_DATA_REQUEST, 0, 0, 64};

TEST_F(TestBuildChipTest, TheFirmwareKeepsWhatTheHostSendsAndGivesItBack) {
    // One byte, a few, and a whole packet: each time the firmware reads what came, not what
    // EP0BUF held before.
    for (const std::size_t count : {1U, 5U, 64U}) {
        const std::vector<std::uint8_t> sent = Bytes(count, static_cast<std::uint8_t>(count));
        EXPECT_EQ(ShowChipReply(chip.Setup(Keep(count), sent)), "") << count << " bytes";
        EXPECT_EQ(ShowChipReply(chip.Setup(kGiveBack)), FormatHexBytes(sent, " "))
            << count << " bytes";
    }
    EXPECT_EQ(ShowChipReply(chip.Setup(Keep(65), Bytes(65, 0))), "stall") << "more than one packet";
}

}  // namespace
