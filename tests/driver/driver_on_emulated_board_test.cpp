// The USB driver on its real path: UsbBoard and the device calls, the driver, libusb, and a board
// emulated at the USB device-file level.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "board/request_codes.h"
#include "board/usb_board.h"
#include "board/vendor_request_block.h"
#include "emulator/dac_capability_drop.h"
#include "platform/device_calls.h"
#include "tests/support/emulated_board.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr ModeSetting kProgramSetting{0, 2, 1, 1, 1, 1, 0};

SetupPacket Packet(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                   std::uint16_t index, std::uint16_t length) {
    return {requestType, request, value, index, length};
}

EmulatedBoardOptions WithPortAPins(std::uint8_t pins) {
    EmulatedBoardOptions options;
    options.portAPins = pins;
    return options;
}

// Sets or clears the driver's ID list for one test.
class UsbIdsVariable {
public:
    explicit UsbIdsVariable(const char* value) {
        if (const char* old = std::getenv("FX2_CONTROL_USB_IDS")) {
            saved_ = old;
        }
        if (value != nullptr) {
            setenv("FX2_CONTROL_USB_IDS", value, 1);
        } else {
            unsetenv("FX2_CONTROL_USB_IDS");
        }
    }
    ~UsbIdsVariable() {
        if (saved_) {
            setenv("FX2_CONTROL_USB_IDS", saved_->c_str(), 1);
        } else {
            unsetenv("FX2_CONTROL_USB_IDS");
        }
    }

private:
    std::optional<std::string> saved_;
};

// A board object that closes what it opened, so the emulated board can go after it.
struct OpenedBoard : UsbBoard {
    ~OpenedBoard() {
        if (handle != INVALID_HANDLE_VALUE) {
            Close(handle);
        }
    }
};

// Opens "Ezusb-N" and returns what the driver wrote to standard error meanwhile.
std::string OpenCapturingStderr(UsbBoard& board, std::string_view name = "Ezusb-0") {
    ::testing::internal::CaptureStderr();
    board.handle = board.Open(name);
    return ::testing::internal::GetCapturedStderr();
}

TEST(DriverOnEmulatedBoardTest, SendsTheThreeRequestsAsTheirSetupPackets) {
    EmulatedBoardForTest emulated(WithPortAPins(0x3C));
    OpenedBoard board;
    ASSERT_THAT(OpenCapturingStderr(board), IsEmpty());
    ASSERT_NE(board.handle, INVALID_HANDLE_VALUE);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(board.SetMode(kProgramSetting), 0x0954);
    EXPECT_EQ(board.WritePort(PORT_B, 0xA5), 0);
    EXPECT_EQ(board.ReadPort(PORT_A), 0x003C);
    EXPECT_EQ(board.bytesReturned, 2u);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), IsEmpty());

    EXPECT_EQ(emulated.Requests(), (std::vector<SetupPacket>{
                                       Packet(0xC0, 0, 0x0954, 0, 2),
                                       Packet(0xC0, 2, 0x00A5, 1, 2),
                                       Packet(0xC0, 3, 0, 0, 2),
                                   }))
        << emulated.Log();
    EXPECT_EQ(emulated.Board().Ports().latches[PORT_B], 0xA5);
    EXPECT_EQ(emulated.Board().Ports().modeWord, 0x0954);
}

}  // namespace
