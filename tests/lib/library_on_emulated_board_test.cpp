// libfx2control through its C API, the real driver and libusb, to boards emulated at the USB
// device-file level: what each call sends on the wire, what it returns, and the sentence a
// failure leaves behind.
#include <fx2control.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/model/board_model.h"
#include "protocol/board_protocol.h"
#include "tests/support/dac_capability_drop.h"
#include "tests/support/emulated_board.h"
#include "tests/support/library_board.h"
#include "tests/support/short_transfer_timeout.h"
#include "tests/support/wire_requests.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

EmulatedBoardOptions Board(std::uint8_t portAPins, unsigned hubPort = 1) {
    EmulatedBoardOptions options;
    options.portAPins = portAPins;
    options.hubPort = hubPort;
    return options;
}

EmulatedBoardOptions WithFault(std::optional<unsigned> BoardFaults::*fault, unsigned request) {
    EmulatedBoardOptions options = Board(0x5A);
    options.faults.*fault = request;
    return options;
}

// The driver's lines as a log handler receives them, instead of on standard error.
struct CollectedLines {
    std::vector<std::string> lines;
    CollectedLines() {
        fx2_set_log_handler(
            [](const char* line, void* self) {
                static_cast<CollectedLines*>(self)->lines.emplace_back(line);
            },
            this);
    }
    ~CollectedLines() { fx2_set_log_handler(nullptr, nullptr); }
    CollectedLines(const CollectedLines&) = delete;
    CollectedLines& operator=(const CollectedLines&) = delete;
};

using Opened = LibraryBoard;

TEST(Library, TheThreeRequestsGoOutAsTheWindowSendsThem) {
    EmulatedBoardForTest emulated(Board(0x5A));
    const Opened opened;
    ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
    EXPECT_THAT(emulated.Requests(), IsEmpty());  // opening sends nothing
    EXPECT_EQ(fx2_set_mode(opened.board, FX2_MODE_WORD_DEFAULT), FX2_OK);
    EXPECT_EQ(fx2_write_port(opened.board, FX2_PORT_B, 0x1F), FX2_OK);
    EXPECT_EQ(fx2_write_port(opened.board, FX2_PORT_D, 200), FX2_OK);
    unsigned a = 0;
    unsigned b = 0;
    EXPECT_EQ(fx2_read_port(opened.board, FX2_PORT_A, &a), FX2_OK);
    EXPECT_EQ(fx2_read_port(opened.board, 1, &b), FX2_OK);
    EXPECT_EQ(a, 0x5Au);
    EXPECT_EQ(b, 0x1Fu);
    EXPECT_EQ(fx2_set_mode(opened.board, 0xDFFF), FX2_OK);
    EXPECT_EQ(emulated.Requests(),
              (std::vector<SetupPacket>{Mode(0x0954), Write(1, 0x1F), Write(3, 200), Read(0),
                                        Read(1), Mode(0xDFFF)}))
        << emulated.Log();
}

TEST(Library, ListsEachBoardWithItsStringsAndSendsNoneOfTheBoardsRequests) {
    EmulatedBoardForTest emulated(Board(0x11, 1));
    EmulatedBoardOptions blank = Board(0x22, 2);
    blank.product = "";
    emulated.PlugAnother(blank);
    fx2_board_info* boards = nullptr;
    std::size_t count = 99;
    ASSERT_EQ(fx2_list_boards(&boards, &count), FX2_OK) << fx2_last_reason();
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(boards[0].index, 0u);
    EXPECT_STREQ(boards[0].path, "1-1");
    EXPECT_EQ(boards[0].vid, 0x04b4);
    EXPECT_EQ(boards[0].pid, 0x8613);
    EXPECT_STREQ(boards[0].product, "fx2-control board");
    EXPECT_EQ(boards[0].serial, nullptr);  // ours have none
    EXPECT_EQ(boards[1].index, 1u);
    EXPECT_STREQ(boards[1].path, "1-2");
    EXPECT_STREQ(boards[1].product, "");  // a blank chip names itself with nothing
    fx2_free_board_list(boards);
    fx2_free_board_list(boards);  // once more: not a list any more, let go without harm
    fx2_free_board_list(nullptr);
    for (const SetupPacket& setup : emulated.Requests()) {
        EXPECT_NE(setup.requestType, BOARD_REQUEST_TYPE);
    }
}

TEST(Library, ABoardWithASerialNumberIsListedWithIt) {
    EmulatedBoardOptions numbered = Board(0x11);
    numbered.serialNumber = "FX2-0042";
    EmulatedBoardForTest emulated(numbered);
    fx2_board_info* boards = nullptr;
    std::size_t count = 0;
    ASSERT_EQ(fx2_list_boards(&boards, &count), FX2_OK) << fx2_last_reason();
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(boards[0].product, "fx2-control board");
    EXPECT_STREQ(boards[0].serial, "FX2-0042");
    fx2_free_board_list(boards);
}

TEST(Library, ABoardIsChosenByIndexOrPathOrTheVariable) {
    EmulatedBoardForTest emulated(Board(0x11, 1));
    emulated.PlugAnother(Board(0x22, 2));
    const struct {
        const char* selector;
        unsigned portA;
    } cases[] = {{nullptr, 0x11}, {"0", 0x11}, {"1", 0x22}, {"1-2", 0x22}, {"1-1", 0x11}};
    for (const auto& c : cases) {
        const Opened opened(c.selector);
        ASSERT_EQ(opened.status, FX2_OK) << (c.selector ? c.selector : "NULL");
        unsigned value = 0;
        EXPECT_EQ(fx2_read_port(opened.board, FX2_PORT_A, &value), FX2_OK);
        EXPECT_EQ(value, c.portA) << (c.selector ? c.selector : "NULL");
    }
    // Where none is, the sentence says how the selector was given and where boards are.
    const CollectedLines driver;
    fx2_board* board = reinterpret_cast<fx2_board*>(1);
    EXPECT_EQ(fx2_open_described("1-3", "--board 1-3", &board), FX2_ERROR_NO_BOARD);
    EXPECT_EQ(board, nullptr);
    EXPECT_STREQ(fx2_last_reason(),
                 "no matching device for board Ezusb-0 chosen by --board 1-3: looked for USB IDs "
                 "04b4:8613, found 2, at 1-1, 1-2 (FX2_CONTROL_USB_IDS sets other IDs)");
    EXPECT_EQ(driver.lines, std::vector<std::string>{fx2_last_reason()});
    EXPECT_EQ(fx2_open("2", &board), FX2_ERROR_NO_BOARD);
    EXPECT_THAT(fx2_last_reason(), HasSubstr("chosen by selector 2: "));
}

TEST(Library, EachFailureHasItsCodeAndSentence) {
    const ShortTransferTimeout shortTimeout;
    const struct {
        std::optional<unsigned> BoardFaults::*fault;
        int code;
        const char* reason;
        std::size_t driverLines;  // a refusal or a short reply is the board's answer, not a fault
    } cases[] = {
        {&BoardFaults::stallOn, FX2_ERROR_REFUSED, "reading port A failed: the board refused it",
         0},
        {&BoardFaults::noAnswerOn, FX2_ERROR_TIMEOUT,
         "the USB board 04b4:8613 (bus 001, device 002) did not answer vendor request 0x03 within "
         "50 ms",
         1},
        {&BoardFaults::unplugAfter, FX2_ERROR_GONE,
         "the USB board 04b4:8613 (bus 001, device 002) is gone (unplugged?): vendor request 0x03 "
         "failed",
         1},
        // Not the value the board code would make of the previous reply's second byte.
        {&BoardFaults::shortReplyOn, FX2_ERROR_IO,
         "reading port A failed: the board answered with 1 of the 2 bytes of its reply", 0},
    };
    for (const auto& c : cases) {
        // The first read goes through; the fault is on the second (or after it, for an unplug).
        EmulatedBoardForTest emulated(
            WithFault(c.fault, c.fault == &BoardFaults::unplugAfter ? 1 : 2));
        const CollectedLines driver;
        const Opened opened;
        unsigned value = 0;
        ASSERT_EQ(fx2_read_port(opened.board, FX2_PORT_A, &value), FX2_OK);
        value = 7;
        EXPECT_EQ(fx2_read_port(opened.board, FX2_PORT_A, &value), c.code) << c.reason;
        EXPECT_EQ(value, 7u);  // left alone
        EXPECT_STREQ(fx2_last_reason(), c.reason);
        EXPECT_EQ(driver.lines.size(), c.driverLines) << c.reason;
    }
}

TEST(Library, AnUnpluggedBoardFailsEveryLaterRequestWithoutSendingIt) {
    EmulatedBoardForTest emulated(WithFault(&BoardFaults::unplugAfter, 1));
    const CollectedLines driver;
    const Opened opened;
    unsigned value = 0;
    ASSERT_EQ(fx2_read_port(opened.board, FX2_PORT_A, &value), FX2_OK);
    EXPECT_EQ(fx2_read_port(opened.board, FX2_PORT_A, &value), FX2_ERROR_GONE);
    emulated.Board().Replug();
    const std::size_t sent = emulated.Requests().size();
    EXPECT_EQ(fx2_write_port(opened.board, FX2_PORT_B, 1), FX2_ERROR_GONE);
    EXPECT_STREQ(fx2_last_reason(),
                 "writing 0x01 to port B failed: the board is gone (unplugged); close it and open "
                 "it again");
    EXPECT_EQ(emulated.Requests().size(), sent);
    EXPECT_EQ(driver.lines.size(), 1u);  // the driver spoke once, for the request that found out
    const Opened again;
    EXPECT_EQ(fx2_read_port(again.board, FX2_PORT_A, &value), FX2_OK);
}

TEST(Library, OpeningFailsWithTheReason) {
    {
        EmulatedBoardForTest emulated(EmulatedBoardForTest::NoBoard{});
        const CollectedLines driver;
        const Opened opened;
        EXPECT_EQ(opened.status, FX2_ERROR_NO_BOARD);
        EXPECT_EQ(opened.board, nullptr);
        EXPECT_STREQ(fx2_last_reason(),
                     "no matching device for board Ezusb-0: looked for USB IDs 04b4:8613, found 0 "
                     "(FX2_CONTROL_USB_IDS sets other IDs)");
    }
    EmulatedBoardOptions denied = Board(0);
    denied.denyAccess = true;
    EmulatedBoardForTest emulated(denied);
    const ScopedDacCapabilityDrop asAnOrdinaryUser;
    ASSERT_TRUE(asAnOrdinaryUser.Dropped());
    const CollectedLines driver;
    const Opened opened;
    EXPECT_EQ(opened.status, FX2_ERROR_ACCESS);
    EXPECT_THAT(fx2_last_reason(), StartsWith("permission denied opening the USB board"));
}

TEST(Library, TheDefaultLogIsTheDriversLineOnStandardError) {
    EmulatedBoardForTest emulated(EmulatedBoardForTest::NoBoard{});
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const Opened opened;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "fx2-control: no matching device for board Ezusb-0: looked for USB IDs 04b4:8613, "
              "found 0 (FX2_CONTROL_USB_IDS sets other IDs)\n");
}

// Whatever a caller passes, a defined code, nothing on the wire, no crash.
TEST(Library, BadArgumentsSendNothing) {
    EmulatedBoardForTest emulated(WithFault(&BoardFaults::unplugAfter, 1));
    const CollectedLines driver;
    Opened opened;
    fx2_board* closed = nullptr;
    ASSERT_EQ(fx2_open(nullptr, &closed), FX2_OK);
    fx2_close(closed);
    fx2_close(closed);  // twice is fine
    fx2_board* never = reinterpret_cast<fx2_board*>(0x1234);
    unsigned value = 0;
    const struct {
        const char* call;
        int code;
        int returned;
    } cases[] = {
        {"read NULL board", FX2_ERROR_INVALID_ARGUMENT, fx2_read_port(nullptr, 0, &value)},
        {"read NULL value", FX2_ERROR_INVALID_ARGUMENT, fx2_read_port(opened.board, 0, nullptr)},
        {"read port 5", FX2_ERROR_INVALID_ARGUMENT, fx2_read_port(opened.board, 5, &value)},
        {"read port 255", FX2_ERROR_INVALID_ARGUMENT, fx2_read_port(opened.board, 255, &value)},
        {"write port 5", FX2_ERROR_INVALID_ARGUMENT, fx2_write_port(opened.board, 5, 0)},
        {"write 256", FX2_ERROR_INVALID_ARGUMENT, fx2_write_port(opened.board, 1, 256)},
        {"mode bit 13", FX2_ERROR_INVALID_ARGUMENT, fx2_set_mode(opened.board, 0x2000)},
        {"mode 0x10000", FX2_ERROR_INVALID_ARGUMENT, fx2_set_mode(opened.board, 0x10000)},
        {"read closed", FX2_ERROR_INVALID_ARGUMENT, fx2_read_port(closed, 0, &value)},
        {"write closed", FX2_ERROR_INVALID_ARGUMENT, fx2_write_port(closed, 1, 1)},
        {"mode never opened", FX2_ERROR_INVALID_ARGUMENT, fx2_set_mode(never, 0)},
        {"open NULL", FX2_ERROR_INVALID_ARGUMENT, fx2_open(nullptr, nullptr)},
        {"open bad selector", FX2_ERROR_INVALID_ARGUMENT, fx2_open("1-", &closed)},
        {"open empty selector", FX2_ERROR_INVALID_ARGUMENT, fx2_open("", &closed)},
        {"list NULL", FX2_ERROR_INVALID_ARGUMENT, fx2_list_boards(nullptr, nullptr)},
        {"parse NULL", FX2_ERROR_INVALID_ARGUMENT, fx2_parse_value(nullptr, &value)},
        {"parse 256", FX2_ERROR_INVALID_ARGUMENT, fx2_parse_value("256", &value)},
        {"parse word bit 13", FX2_ERROR_INVALID_ARGUMENT, fx2_parse_mode_word("0x2000", &value)},
        {"check selector NULL", FX2_ERROR_INVALID_ARGUMENT, fx2_check_selector(nullptr)},
        {"check selector x", FX2_ERROR_INVALID_ARGUMENT, fx2_check_selector("x")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.returned, c.code) << c.call;
    }
    // The sentence of the latest of them.
    EXPECT_STREQ(fx2_last_reason(),
                 "expected a board's index, such as 0, or its bus and port path, such as 1-1.4");
    EXPECT_THAT(emulated.Requests(), IsEmpty()) << emulated.Log();
    EXPECT_THAT(driver.lines, IsEmpty());
    // The one request there is unplugs the board; the next finds it gone, and after that the
    // library does not try again.
    EXPECT_EQ(fx2_read_port(opened.board, 0, &value), FX2_OK);
    EXPECT_EQ(fx2_read_port(opened.board, 0, &value), FX2_ERROR_GONE);
    EXPECT_EQ(fx2_read_port(opened.board, 0, &value), FX2_ERROR_GONE);
    EXPECT_EQ(emulated.Requests().size(), 1u);
    EXPECT_EQ(driver.lines.size(), 1u);
}

TEST(Library, ValuesAreReadAsTheWindowReadsItsFields) {
    const struct {
        const char* text;
        int code;
        unsigned value;
    } cases[] = {{"10", FX2_OK, 10},
                 {"FF", FX2_OK, 255},
                 {"0x1F", FX2_OK, 31},
                 {"$1F", FX2_OK, 31},
                 {"256", FX2_ERROR_INVALID_ARGUMENT, 0},
                 {"", FX2_ERROR_INVALID_ARGUMENT, 0}};
    for (const auto& c : cases) {
        unsigned value = 0;
        EXPECT_EQ(fx2_parse_value(c.text, &value), c.code) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    unsigned word = 0;
    EXPECT_EQ(fx2_parse_mode_word("0954", &word), FX2_OK);
    EXPECT_EQ(word, 954u);
    EXPECT_EQ(fx2_parse_mode_word("0x0954", &word), FX2_OK);
    EXPECT_EQ(word, 0x0954u);
}

TEST(Library, ErrorsAndVersionAreNamed) {
    for (const int code :
         std::initializer_list<int>{FX2_OK, FX2_ERROR_INVALID_ARGUMENT, FX2_ERROR_NO_BOARD,
                                    FX2_ERROR_ACCESS, FX2_ERROR_REFUSED, FX2_ERROR_TIMEOUT,
                                    FX2_ERROR_GONE, FX2_ERROR_IO, FX2_ERROR_NO_RESOURCES, -99, 1}) {
        ASSERT_NE(fx2_strerror(code), nullptr);
        EXPECT_STRNE(fx2_strerror(code), "") << code;
    }
    EXPECT_STREQ(fx2_strerror(FX2_ERROR_TIMEOUT), "the board did not answer in time");
    EXPECT_EQ(std::string(fx2_version()), std::to_string(FX2_VERSION_MAJOR) + "." +
                                              std::to_string(FX2_VERSION_MINOR) + "." +
                                              std::to_string(FX2_VERSION_PATCH));
    EXPECT_STREQ(fx2_version(), FX2_CONTROL_VERSION);
}

}  // namespace
