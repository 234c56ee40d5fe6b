// The board behind "Ezusb-0" when a person chose one, seen as the window opens it, and what a
// failed request tells the program that sent it; through the real driver to emulated boards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "board/request_codes.h"
#include "board/usb_board.h"
#include "driver/board_choice.h"
#include "driver/ezusb_driver.h"
#include "platform/device_calls.h"
#include "platform/device_names.h"
#include "platform/last_error.h"
#include "tests/support/emulated_board.h"
#include "tests/support/short_transfer_timeout.h"

namespace {

struct OpenedBoard : UsbBoard {
    explicit OpenedBoard(const char* name) { handle = Open(name); }
    ~OpenedBoard() {
        if (handle != INVALID_HANDLE_VALUE) {
            Close(handle);
        }
    }
};

// FX2_CONTROL_BOARD set, or unset, for one case.
class BoardVariable {
public:
    explicit BoardVariable(const char* value) {
        if (value != nullptr) {
            setenv(CORE_BOARD_VARIABLE, value, 1);
        } else {
            unsetenv(CORE_BOARD_VARIABLE);
        }
    }
    ~BoardVariable() { unsetenv(CORE_BOARD_VARIABLE); }
};

// The driver behind "Ezusb-N" told of the program's choice, as the window's start-up tells it,
// for one case; then the driver the tests start with again.
class ServedWithChoice {
public:
    explicit ServedWithChoice(std::optional<BoardChoice> choice) {
        ServeNumberedDeviceNames("Ezusb-", EzusbDriver(std::move(choice)));
    }
    ~ServedWithChoice() { ServeNumberedDeviceNames("Ezusb-", EzusbDriver()); }
    ServedWithChoice(const ServedWithChoice&) = delete;
    ServedWithChoice& operator=(const ServedWithChoice&) = delete;
};

EmulatedBoardOptions Pins(std::uint8_t pins, unsigned hubPort, const char* serial = "") {
    EmulatedBoardOptions options;
    options.portAPins = pins;
    options.hubPort = hubPort;
    options.serialNumber = serial;
    return options;
}

TEST(BoardChoiceOnEmulatedBoards, EzusbZeroIsTheChosenBoardAndTheOtherNamesKeepTheirIndex) {
    EmulatedBoardForTest emulated(Pins(0x11, 1));
    emulated.PlugAnother(Pins(0x22, 2, "RIG2"));
    emulated.PlugAnother(Pins(0x33, 5));
    const BoardChoice byProgram{*ParseBoardSelector("1-5"), "--board 1-5"};
    const BoardChoice bySerial{*ParseBoardSelector("serial:RIG2"), "--board serial:RIG2"};
    const struct {
        const char* variable;
        std::optional<BoardChoice> programsChoice;
        const char* name;
        int pins;
    } cases[] = {
        {nullptr, std::nullopt, "Ezusb-0", 0x11},
        {"2", std::nullopt, "Ezusb-0", 0x33},
        {"1-2", std::nullopt, "Ezusb-0", 0x22},
        {"1-2", std::nullopt, "Ezusb-1", 0x22},  // only Ezusb-0 is chosen
        {"1-2", std::nullopt, "Ezusb-2", 0x33},
        {"1-2", byProgram, "Ezusb-0", 0x33},  // the program's choice overrides the variable
        {nullptr, byProgram, "Ezusb-0", 0x33},
        {nullptr, bySerial, "Ezusb-0", 0x22},  // wherever the board with it is plugged in
        {"serial:RIG2", std::nullopt, "Ezusb-0", 0x22},
    };
    for (const auto& c : cases) {
        const BoardVariable variable(c.variable);
        const ServedWithChoice served(c.programsChoice);
        OpenedBoard board(c.name);
        EXPECT_EQ(board.ReadPort(PORT_A), c.pins)
            << c.name << " with " << (c.variable ? c.variable : "(unset)");
    }
}

TEST(BoardChoiceOnEmulatedBoards, AChoiceThatMatchesNoBoardIsNamedInTheReason) {
    EmulatedBoardForTest emulated(Pins(0x11, 3));
    const struct {
        const char* variable;
        const char* line;
    } cases[] = {
        {"1",
         "fx2-control: no board at index 1, which FX2_CONTROL_BOARD names (1 board attached: 0 "
         "at 1-3)\n"},
        {"1-3.1",
         "fx2-control: no board at 1-3.1, which FX2_CONTROL_BOARD names (1 board attached: 0 at "
         "1-3)\n"},
        {"first",
         "fx2-control: FX2_CONTROL_BOARD=\"first\" is malformed: expected a board's "
         "index, such as 0, its bus and port path, such as 1-1.4, or serial: and its serial "
         "number, such as serial:RIG1\n"},
    };
    for (const auto& c : cases) {
        const BoardVariable variable(c.variable);
        ::testing::internal::CaptureStderr();
        const OpenedBoard board("Ezusb-0");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(board.handle, INVALID_HANDLE_VALUE);
    }
    // The window's own --board, named as the person wrote it, and no variable to mention.
    const ServedWithChoice served(BoardChoice{*ParseBoardSelector("1-1"), "--board 1-1"});
    ::testing::internal::CaptureStderr();
    const OpenedBoard board("Ezusb-0");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "fx2-control: no board at 1-1 (1 board attached: 0 at 1-3)\n");
}

TEST(BoardChoiceOnEmulatedBoards, AFailedRequestSaysWhyInGetLastError) {
    const ShortTransferTimeout shortTimeout;
    const struct {
        std::optional<unsigned> BoardFaults::*fault;
        DWORD error;
    } cases[] = {
        {&BoardFaults::stallOn, ERROR_GEN_FAILURE},
        {&BoardFaults::noAnswerOn, ERROR_SEM_TIMEOUT},
        {&BoardFaults::unplugAfter, ERROR_DEVICE_NOT_CONNECTED},  // after the first request
    };
    for (const auto& c : cases) {
        EmulatedBoardOptions options;
        options.faults.*(c.fault) = 1;
        EmulatedBoardForTest emulated(options);
        OpenedBoard board("Ezusb-0");
        ::testing::internal::CaptureStderr();
        if (c.fault == &BoardFaults::unplugAfter) {
            EXPECT_EQ(board.ReadPort(PORT_A), 0);
        }
        EXPECT_EQ(board.ReadPort(PORT_A), -1);
        EXPECT_EQ(GetLastError(), c.error);
        ::testing::internal::GetCapturedStderr();
    }
    UsbBoard closed;
    EXPECT_EQ(closed.ReadPort(PORT_A), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
