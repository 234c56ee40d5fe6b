// The driver's reason for each failure that the emulated board cannot cause itself: libusb is
// made to fail one call (libusb_outcomes.h), everything else is the real path to the emulated
// board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libusb.h>

#include <string>

#include "board/request_codes.h"
#include "board/usb_board.h"
#include "platform/last_error.h"
#include "tests/driver/libusb_outcomes.h"
#include "tests/support/emulated_board.h"
#include "tests/support/opened_board.h"

namespace {

using ::testing::IsEmpty;

constexpr const char* kBoard = "fx2-control: reading port A: the board at 1-1 failed it: ";
constexpr const char* kNotFound =
    "fx2-control: no board attached: looked for the USB IDs 04b4:8613 (FX2_CONTROL_USB_IDS sets "
    "others)\n";

// libusb failing the one call that field stands for with error.
LibusbOutcomes Failing(std::optional<int> LibusbOutcomes::*call, int error) {
    LibusbOutcomes outcomes;
    outcomes.*call = error;
    return outcomes;
}

template <typename Step>
std::string StderrOf(Step step) {
    ::testing::internal::CaptureStderr();
    step();
    return ::testing::internal::GetCapturedStderr();
}

TEST(DriverFailureReasons, EveryTransferErrorButAStallIsNamed) {
    struct Case {
        int error;
        std::string line;  // after the board's name; empty: nothing is said
    };
    const Case cases[] = {
        {LIBUSB_ERROR_PIPE, ""},
        {LIBUSB_ERROR_IO, "LIBUSB_ERROR_IO (Input/Output Error)"},
        {LIBUSB_ERROR_OVERFLOW, "LIBUSB_ERROR_OVERFLOW (Overflow)"},
        {LIBUSB_ERROR_INTERRUPTED,
         "LIBUSB_ERROR_INTERRUPTED (System call interrupted (perhaps due to signal))"},
        {LIBUSB_ERROR_NO_MEM, "LIBUSB_ERROR_NO_MEM (Insufficient memory)"},
        {LIBUSB_ERROR_OTHER, "LIBUSB_ERROR_OTHER (Other error)"},
    };
    EmulatedBoardOptions options;
    options.portAPins = 0x5A;
    EmulatedBoardForTest emulated(options);
    OpenedBoard board;
    board.handle = board.Open("Ezusb-0");
    ASSERT_NE(board.handle, INVALID_HANDLE_VALUE);
    for (const Case& test : cases) {
        std::string said;
        {
            const ArmedLibusb failing(Failing(&LibusbOutcomes::controlTransfer, test.error));
            said = StderrOf([&] { EXPECT_EQ(board.ReadPort(PORT_A), -1) << test.error; });
        }
        EXPECT_EQ(said, test.line.empty() ? "" : kBoard + test.line + "\n");
        // The failure was that request's alone.
        EXPECT_EQ(board.ReadPort(PORT_A), 0x5A) << test.error;
    }
}

// Once for each open that met it, whether or not the board was the device left out.
TEST(DriverFailureReasons, ADeviceWhoseDescriptorCannotBeReadIsNamedOncePerOpen) {
    constexpr const char* kSkipped =
        "fx2-control: skipped USB devices whose device descriptor could not be read: bus 001, "
        "device 00";
    constexpr const char* kReason = ": LIBUSB_ERROR_IO (Input/Output Error)\n";
    EmulatedBoardForTest emulated;
    for (const std::uint8_t unreadable :
         {std::uint8_t{1}, std::uint8_t{2}}) {  // the root hub, the board
        LibusbOutcomes outcomes;
        outcomes.unreadableAddress = unreadable;
        outcomes.descriptorError = LIBUSB_ERROR_IO;
        const ArmedLibusb failing(outcomes);
        const bool boardReadable = unreadable != 2;
        for (int open = 0; open < 2; ++open) {
            OpenedBoard board;
            const std::string said = StderrOf([&] { board.handle = board.Open("Ezusb-0"); });
            EXPECT_EQ(board.handle != INVALID_HANDLE_VALUE, boardReadable);
            EXPECT_EQ(said, kSkipped + std::to_string(unreadable) + kReason +
                                (boardReadable ? "" : kNotFound));
        }
    }
}

TEST(DriverFailureReasons, LibusbThatCannotListTheDevicesIsNamed) {
    struct Case {
        std::optional<int> LibusbOutcomes::*call;
        int error;
        const char* line;
    };
    const Case cases[] = {
        {&LibusbOutcomes::init, LIBUSB_ERROR_NO_MEM,
         "fx2-control: cannot look for boards: LIBUSB_ERROR_NO_MEM (Insufficient memory)\n"},
        {&LibusbOutcomes::deviceList, LIBUSB_ERROR_IO,
         "fx2-control: cannot look for boards: LIBUSB_ERROR_IO (Input/Output Error)\n"},
    };
    EmulatedBoardForTest emulated;
    for (const Case& test : cases) {
        const ArmedLibusb failing(Failing(test.call, test.error));
        OpenedBoard board;
        EXPECT_EQ(StderrOf([&] { board.handle = board.Open("Ezusb-0"); }), test.line);
        EXPECT_EQ(board.handle, INVALID_HANDLE_VALUE);
    }
    OpenedBoard board;
    EXPECT_THAT(StderrOf([&] { board.handle = board.Open("Ezusb-0"); }), IsEmpty());
}

// Why libusb refused the open, in a sentence and in GetLastError: a board another driver or
// program holds is busy, not an I/O error.
TEST(DriverFailureReasons, ARefusedOpenIsNamedAndSaysWhyInGetLastError) {
    const struct {
        int error;
        const char* line;
        DWORD lastError;
    } cases[] = {
        {LIBUSB_ERROR_BUSY,
         "fx2-control: the board at 1-1 is busy: another program or driver holds it\n", ERROR_BUSY},
        {LIBUSB_ERROR_NO_MEM,
         "fx2-control: cannot open the board at 1-1: LIBUSB_ERROR_NO_MEM (Insufficient memory)\n",
         ERROR_NOT_ENOUGH_MEMORY},
        {LIBUSB_ERROR_IO,
         "fx2-control: cannot open the board at 1-1: LIBUSB_ERROR_IO (Input/Output Error)\n",
         ERROR_IO_DEVICE},
    };
    EmulatedBoardForTest emulated;
    for (const auto& c : cases) {
        const ArmedLibusb failing(Failing(&LibusbOutcomes::open, c.error));
        OpenedBoard board;
        EXPECT_EQ(StderrOf([&] { board.handle = board.Open("Ezusb-0"); }), c.line);
        EXPECT_EQ(board.handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.lastError) << c.line;
    }
}

}  // namespace
