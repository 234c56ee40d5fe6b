// The USB driver on its real path: UsbBoard and the device calls, the driver, libusb, and a board
// emulated at the USB device-file level.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "board/request_codes.h"
#include "board/usb_board.h"
#include "board/vendor_request_block.h"
#include "platform/device_calls.h"
#include "tests/support/dac_capability_drop.h"
#include "tests/support/emulated_board.h"
#include "tests/support/opened_board.h"
#include "tests/support/short_transfer_timeout.h"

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

EmulatedBoardOptions WithUsbIds(std::uint16_t vendorId, std::uint16_t productId) {
    EmulatedBoardOptions options;
    options.vendorId = vendorId;
    options.productId = productId;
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

// A board with one fault scheduled, opened as the window opens it.
struct FaultyBoard {
    FaultyBoard(std::optional<unsigned> BoardFaults::*fault, unsigned request,
                std::uint8_t portAPins = 0)
        : emulated(Options(fault, request, portAPins)) {
        board.handle = board.Open("Ezusb-0");
    }
    static EmulatedBoardOptions Options(std::optional<unsigned> BoardFaults::*fault,
                                        unsigned request, std::uint8_t portAPins) {
        EmulatedBoardOptions options = WithPortAPins(portAPins);
        options.faults.*fault = request;
        return options;
    }

    EmulatedBoardForTest emulated;
    OpenedBoard board;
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

TEST(DriverOnEmulatedBoardTest, OpensTheFirstBoardOnlyWhenOneIsAttached) {
    EmulatedBoardForTest emulated;
    OpenedBoard first;
    OpenedBoard second;
    EXPECT_THAT(OpenCapturingStderr(first, "Ezusb-0"), IsEmpty());
    EXPECT_NE(first.handle, INVALID_HANDLE_VALUE);
    const std::string message = OpenCapturingStderr(second, "Ezusb-1");
    EXPECT_EQ(second.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(message, "fx2-control: no board at index 1 (1 board attached: 0 at 1-1)\n");
    EXPECT_EQ(first.Close(first.handle), 1);
    EXPECT_EQ(first.Close(first.handle), 0);
}

TEST(DriverOnEmulatedBoardTest, CountsBoardsByTheirPortOnTheBus) {
    UsbTestbed testbed;
    EmulatedBoardOptions onPort2 = WithPortAPins(0x22);
    onPort2.hubPort = 2;
    EmulatedBoardOptions onPort1 = WithPortAPins(0x11);
    EmulatedBoard secondInOrder(testbed, onPort2);  // plugged in first
    EmulatedBoard firstInOrder(testbed, onPort1);
    for (const auto& [name, pins] : {std::pair{"Ezusb-0", 0x11}, std::pair{"Ezusb-1", 0x22}}) {
        OpenedBoard board;
        board.handle = board.Open(name);
        EXPECT_EQ(board.ReadPort(PORT_A), pins) << name;
    }
}

TEST(DriverOnEmulatedBoardTest, NoBoardFailsTheOpenSayingSo) {
    EmulatedBoardForTest emulated(EmulatedBoardForTest::NoBoard{});
    OpenedBoard board;
    const std::string message = OpenCapturingStderr(board);
    EXPECT_EQ(board.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(message,
              "fx2-control: no board attached: looked for the USB IDs 04b4:8613 "
              "(FX2_CONTROL_USB_IDS sets others)\n");
}

TEST(DriverOnEmulatedBoardTest, UsbIdsVariableReplacesTheList) {
    struct Case {
        const char* variable;
        bool opens;
        const char* message;  // a part of it
    };
    const Case cases[] = {
        {nullptr, false, "looked for the USB IDs 04b4:8613 ("},
        {"1234:abcd", true, ""},
        {"04b4:8613,1234:ABCD", true, ""},
        {"04b4:8613", false, "looked for the USB IDs 04b4:8613 ("},
        {"04b4:8613,1:2,3:4", false, "looked for the USB IDs 04b4:8613, 0001:0002 and 0003:0004"},
        {"1234:abcd,", false, "FX2_CONTROL_USB_IDS=\"1234:abcd,\" is malformed"},
        {"", false, "FX2_CONTROL_USB_IDS=\"\" is malformed"},
    };
    EmulatedBoardForTest emulated(WithUsbIds(0x1234, 0xabcd));
    for (const Case& test : cases) {
        const UsbIdsVariable variable(test.variable);
        OpenedBoard board;
        const std::string message = OpenCapturingStderr(board);
        const char* shown = test.variable != nullptr ? test.variable : "(unset)";
        EXPECT_EQ(board.handle != INVALID_HANDLE_VALUE, test.opens) << shown;
        EXPECT_THAT(message, HasSubstr(test.message)) << shown;
        EXPECT_EQ(message.empty(), test.opens) << shown << ": " << message;
    }
}

TEST(DriverOnEmulatedBoardTest, PermissionDeniedSaysHowToFixIt) {
    EmulatedBoardOptions options;
    options.denyAccess = true;
    EmulatedBoardForTest emulated(options);
    OpenedBoard board;
    std::string message;
    {
        const ScopedDacCapabilityDrop asAnOrdinaryUser;
        ASSERT_TRUE(asAnOrdinaryUser.Dropped());
        message = OpenCapturingStderr(board);
    }
    EXPECT_EQ(board.handle, INVALID_HANDLE_VALUE);
    EXPECT_THAT(message, HasSubstr("permission"));
    EXPECT_THAT(message, HasSubstr("the board at 1-1"));
    EXPECT_THAT(message, HasSubstr("60-fx2-control.rules"));
    EXPECT_THAT(message, HasSubstr("re-plug"));
}

TEST(DriverOnEmulatedBoardTest, OtherOpenFailureNamesTheLibusbError) {
    EmulatedBoardForTest emulated;
    // Listed by the system but without its device node, as while it is being unplugged.
    const std::string node = emulated.Testbed().RootDir() + emulated.Board().DevNode();
    ASSERT_EQ(unlink(node.c_str()), 0);
    OpenedBoard board;
    const std::string message = OpenCapturingStderr(board);
    EXPECT_EQ(board.handle, INVALID_HANDLE_VALUE);
    EXPECT_THAT(message, ::testing::StartsWith("fx2-control: cannot open the board at 1-1: "
                                               "LIBUSB_ERROR_"));
}

// libusb skips every device whose files it cannot open, so a process out of descriptors would
// otherwise be told that no board is attached.
TEST(DriverOnEmulatedBoardTest, RunningOutOfDescriptorsIsNamedNotTakenForNoBoard) {
    EmulatedBoardForTest emulated;
    rlimit unlimited{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &unlimited), 0);
    bool opened = false;
    // Room for one more descriptor each round, until the open has all it needs.
    for (rlim_t room = 0; room < 32 && !opened; ++room) {
        OpenedBoard board;
        ::testing::internal::CaptureStderr();  // opens its file before the limit is set
        const int lowestFree = fcntl(STDIN_FILENO, F_DUPFD, 0);
        ASSERT_GE(lowestFree, 0);
        close(lowestFree);
        rlimit limited = unlimited;
        limited.rlim_cur = static_cast<rlim_t>(lowestFree) + room;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limited), 0);
        board.handle = board.Open("Ezusb-0");
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &unlimited), 0);
        const std::string message = ::testing::internal::GetCapturedStderr();
        opened = board.handle != INVALID_HANDLE_VALUE;
        if (opened) {
            EXPECT_THAT(message, IsEmpty());
        } else {
            EXPECT_THAT(message,
                        HasSubstr("running out of file descriptors (EMFILE: Too many open files)"))
                << "with room for " << room;
        }
    }
    EXPECT_TRUE(opened);
}

TEST(DriverOnEmulatedBoardTest, ShortReplyKeepsThePreviousHighByte) {
    FaultyBoard faulty(&BoardFaults::shortReplyOn, 2, 0x3C);
    OpenedBoard& board = faulty.board;
    ASSERT_EQ(board.SetMode(kProgramSetting), 0x0954);  // leaves 54 09 in the reply
    EXPECT_EQ(board.ReadPort(PORT_A), 0x093C);
    EXPECT_EQ(board.bytesReturned, 1u);
}

TEST(DriverOnEmulatedBoardTest, StallFailsThatRequestOnlyAndSaysNothing) {
    FaultyBoard faulty(&BoardFaults::stallOn, 1);
    OpenedBoard& board = faulty.board;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(board.WritePort(PORT_B, 0x12), -1);
    EXPECT_EQ(board.lastResult, 0);
    EXPECT_EQ(board.WritePort(PORT_D, 0x34), 0);
    EXPECT_EQ(board.lastResult, 1);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), IsEmpty());
    EXPECT_EQ(faulty.emulated.Board().Ports().latches[PORT_D], 0x34);
}

TEST(DriverOnEmulatedBoardTest, BoardThatNeverAnswersFailsTheRequestAfterTheTimeout) {
    const ShortTransferTimeout shortTimeout;
    FaultyBoard faulty(&BoardFaults::noAnswerOn, 1);
    OpenedBoard& board = faulty.board;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(board.ReadPort(PORT_A), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "fx2-control: reading port A: the board at 1-1 did not answer within 50 ms\n");
    EXPECT_EQ(board.WritePort(PORT_B, 1), 0);  // still there
}

TEST(DriverOnEmulatedBoardTest, UnpluggedBoardFailsEveryRequestSayingItIsGone) {
    FaultyBoard faulty(&BoardFaults::unplugAfter, 1);
    OpenedBoard& board = faulty.board;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(board.WritePort(PORT_B, 1), 0);
    EXPECT_EQ(board.ReadPort(PORT_A), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "fx2-control: reading port A: the board at 1-1 is gone (unplugged?)\n");
    EXPECT_FALSE(faulty.emulated.Board().Plugged());
    EXPECT_EQ(faulty.emulated.Requests().size(), 1u) << faulty.emulated.Log();
}

TEST(DriverOnEmulatedBoardTest, ReplugNeedsANewOpen) {
    EmulatedBoardForTest emulated;
    OpenedBoard before;
    before.handle = before.Open("Ezusb-0");
    emulated.Board().Unplug();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(before.ReadPort(PORT_A), -1);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("is gone"));
    OpenedBoard whileUnplugged;
    EXPECT_THAT(OpenCapturingStderr(whileUnplugged), HasSubstr("no board attached"));

    emulated.Board().Replug();
    emulated.Board().SetPortAPins(0x81);
    OpenedBoard after;
    after.handle = after.Open("Ezusb-0");
    EXPECT_EQ(after.ReadPort(PORT_A), 0x81);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(before.ReadPort(PORT_A), -1);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("is gone"));
}

// The driver reads the request record as it is laid out, whatever the board code puts there.
TEST(DriverOnEmulatedBoardTest, BuildsTheSetupPacketFromTheRecordBytes) {
    struct Case {
        std::array<std::uint8_t, 10> record;
        DWORD outputSize;
        SetupPacket onTheWire;
    };
    const Case cases[] = {
        {{1, 2, 0, 0, 3, 0, 0x34, 0x12, 0x01, 0x00}, 2, Packet(0xC0, 3, 0x1234, 1, 2)},
        // Bytes 3 and 5 are ignored; each field keeps to its bits.
        {{0xFF, 0xFF, 0xFF, 0xEE, 0, 0xEE, 0, 0, 0, 0}, 2, Packet(0xFF, 0, 0, 0, 2)},
        {{0, 2, 1, 0, 2, 0, 0xCD, 0xAB, 0x34, 0x12}, 2, Packet(0x41, 2, 0xABCD, 0x1234, 2)},
        {{1, 1, 3, 0, 9, 0, 0, 0, 0, 0}, 2, Packet(0xA3, 9, 0, 0, 2)},
        {{1, 2, 0, 0, 3, 0, 0, 0, 0, 0}, 64, Packet(0xC0, 3, 0, 0, 64)},
    };
    EmulatedBoardForTest emulated;
    const HANDLE device =
        CreateFileA("\\\\.\\Ezusb-0", GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    std::vector<std::uint8_t> output(0xFFFF);
    std::vector<SetupPacket> expected;
    for (const Case& test : cases) {
        auto record = test.record;
        DWORD count = 0;
        DeviceIoControl(device, VendorRequestIoctl, record.data(), 10, output.data(),
                        test.outputSize, &count, nullptr);
        expected.push_back(test.onTheWire);
    }
    EXPECT_EQ(emulated.Requests(), expected) << emulated.Log();
    EXPECT_EQ(CloseHandle(device), 1);
}

TEST(DriverOnEmulatedBoardTest, RefusesOtherControlsAndSizesWithoutATransfer) {
    struct Case {
        const char* what;
        DWORD code;
        DWORD inputSize;
        bool nullOutput;
        DWORD outputSize;
    };
    const Case cases[] = {
        {"another control code", VendorRequestIoctl - 1, 10, false, 2},
        {"a 9-byte record", VendorRequestIoctl, 9, false, 2},
        {"an 11-byte record", VendorRequestIoctl, 11, false, 2},
        {"no output buffer", VendorRequestIoctl, 10, true, 2},
        {"more than wLength can say", VendorRequestIoctl, 10, false, 0x10000},
    };
    EmulatedBoardForTest emulated;
    OpenedBoard board;
    board.handle = board.Open("Ezusb-0");
    std::array<std::uint8_t, 11> record = {1, 2, 0, 0, READ_PORT_REQUEST, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> output(0x10000);
    ::testing::internal::CaptureStderr();
    for (const Case& test : cases) {
        DWORD count = 99;
        EXPECT_EQ(DeviceIoControl(board.handle, test.code, record.data(), test.inputSize,
                                  test.nullOutput ? nullptr : output.data(), test.outputSize,
                                  &count, nullptr),
                  0)
            << test.what;
        EXPECT_EQ(count, 0u) << test.what;
    }
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), IsEmpty());
    EXPECT_THAT(emulated.Requests(), IsEmpty()) << emulated.Log();
    EXPECT_EQ(board.ReadPort(PORT_A), 0);  // the device is still fine
}

}  // namespace
