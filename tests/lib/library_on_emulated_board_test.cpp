// libfx2control through its C API, the real driver and libusb, to boards emulated at the USB
// device-file level: what each call sends on the wire, what it returns, and the sentence a
// failure leaves behind.
#include <dlfcn.h>
#include <fx2control.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "emulator/model/board_model.h"
#include "protocol/board_protocol.h"
#include "tests/support/board_options.h"
#include "tests/support/dac_capability_drop.h"
#include "tests/support/emulated_board.h"
#include "tests/support/library_board.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/short_transfer_timeout.h"
#include "tests/support/wire_requests.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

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

// An open board says which it is: where it is plugged in and its strings, read on its own
// handle with standard requests alone.
TEST(Library, AnOpenBoardSaysWhichBoardItIs) {
    EmulatedBoardForTest emulated(Board(0x11, 1));
    EmulatedBoardOptions numbered = Board(0x22, 3);
    numbered.serialNumber = "FX2-0042";
    const EmulatedBoard& described = emulated.PlugAnother(numbered);
    Opened opened("1-3");
    ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
    fx2_board_info* info = nullptr;
    ASSERT_EQ(fx2_describe_board(opened.board, &info), FX2_OK) << fx2_last_reason();
    EXPECT_EQ(info->index, 1u);
    EXPECT_STREQ(info->path, "1-3");
    EXPECT_EQ(info->vid, 0x04b4);
    EXPECT_EQ(info->pid, 0x8613);
    EXPECT_STREQ(info->product, "fx2-control board");
    EXPECT_STREQ(info->serial, "FX2-0042");
    fx2_free_board_list(info);
    for (const SetupPacket& setup : described.Requests()) {
        EXPECT_NE(setup.requestType, BOARD_REQUEST_TYPE);
    }

    fx2_board* closed = opened.board;
    fx2_close(opened.board);
    opened.board = nullptr;
    info = reinterpret_cast<fx2_board_info*>(0x10);
    EXPECT_EQ(fx2_describe_board(closed, &info), FX2_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(info, nullptr);
    EXPECT_THAT(fx2_last_reason(), StartsWith("describing the board: the board is not open"));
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
    // Where none is, the sentence says where the boards are, by the selectors that open them.
    const CollectedLines driver;
    fx2_board* board = reinterpret_cast<fx2_board*>(1);
    EXPECT_EQ(fx2_open_described("1-3", "--board 1-3", &board), FX2_ERROR_NO_BOARD);
    EXPECT_EQ(board, nullptr);
    EXPECT_STREQ(fx2_last_reason(), "no board at 1-3 (2 boards attached: 0 at 1-1, 1 at 1-2)");
    EXPECT_EQ(driver.lines, std::vector<std::string>{fx2_last_reason()});
    EXPECT_EQ(fx2_open("7", &board), FX2_ERROR_NO_BOARD);
    EXPECT_STREQ(fx2_last_reason(), "no board at index 7 (2 boards attached: 0 at 1-1, 1 at 1-2)");
    // A setting nobody typed into this command is named.
    const ScopedVariable variable("FX2_CONTROL_BOARD", "2");
    EXPECT_EQ(fx2_open(nullptr, &board), FX2_ERROR_NO_BOARD);
    EXPECT_STREQ(fx2_last_reason(),
                 "no board at index 2, which FX2_CONTROL_BOARD names (2 boards attached: 0 at 1-1, "
                 "1 at 1-2)");
}

EmulatedBoardOptions Numbered(std::uint8_t portAPins, unsigned hubPort, const char* serial) {
    EmulatedBoardOptions options = Board(portAPins, hubPort);
    options.serialNumber = serial;
    return options;
}

// A serial number names a board wherever it is plugged in; one that two boards give names
// neither, so that no program drives one taken for the other.
TEST(Library, ABoardIsChosenByItsSerialNumberGivenOnce) {
    EmulatedBoardForTest emulated(Numbered(0x11, 1, "A1"));
    emulated.PlugAnother(Numbered(0x22, 2, "B2"));
    emulated.PlugAnother(Board(0x33, 3));
    for (const char* selector : std::initializer_list<const char*>{"serial:B2", nullptr}) {
        const ScopedVariable variable(
            "FX2_CONTROL_BOARD",
            selector == nullptr ? std::optional<std::string>("serial:B2") : std::nullopt);
        const Opened opened(selector);
        ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
        unsigned value = 0;
        EXPECT_EQ(fx2_read_port(opened.board, FX2_PORT_A, &value), FX2_OK);
        EXPECT_EQ(value, 0x22u);
    }
    fx2_board* board = nullptr;
    EXPECT_EQ(fx2_open("serial:b2", &board), FX2_ERROR_NO_BOARD);
    EXPECT_STREQ(fx2_last_reason(),
                 "no board with the serial number 'b2' (3 boards attached: 0 at 1-1 (serial A1), "
                 "1 at 1-2 (serial B2), 2 at 1-3 (no serial number))");
    {
        const ScopedVariable variable("FX2_CONTROL_BOARD", "serial:\x1b]2");
        EXPECT_EQ(fx2_open(nullptr, &board), FX2_ERROR_NO_BOARD);
        EXPECT_THAT(fx2_last_reason(),
                    StartsWith("no board with the serial number '?]2', which FX2_CONTROL_BOARD "
                               "names (3 boards attached"));
    }
    emulated.PlugAnother(Numbered(0x44, 4, "B2"));
    EXPECT_EQ(fx2_open("serial:B2", &board), FX2_ERROR_NO_BOARD);
    EXPECT_EQ(board, nullptr);
    EXPECT_STREQ(fx2_last_reason(),
                 "2 boards have the serial number 'B2', at 1-2 and 1-4: choose one by its path, or "
                 "give each a serial number of its own");
    EXPECT_EQ(fx2_check_selector("serial:"), FX2_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(fx2_check_selector("serial:RIG 1"), FX2_OK);
}

// A program built against the first header indexes the list with that header's entries, which
// had no name: the library still gives it those.
TEST(Library, ProgramsBuiltBeforeTheNameGetTheListTheyKnew) {
    struct FirstInfo {
        unsigned index;
        const char* path;
        std::uint16_t vid;
        std::uint16_t pid;
        const char* product;
        const char* serial;
    };
    using FirstList = int (*)(FirstInfo**, std::size_t*);
    using Free = void (*)(void*);
    void* library = dlopen(FX2_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto first =
        reinterpret_cast<FirstList>(dlvsym(library, "fx2_list_boards", "FX2CONTROL_1"));
    const auto release = reinterpret_cast<Free>(dlsym(library, "fx2_free_board_list"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(release, nullptr);
    EXPECT_NE(reinterpret_cast<void*>(first), dlsym(library, "fx2_list_boards"));
    {
        EmulatedBoardForTest emulated(Numbered(0x11, 1, "A1"));
        emulated.PlugAnother(Numbered(0x22, 2, "B2"));
        emulated.PlugAnother(Numbered(0x33, 3, "C3"));
        FirstInfo* boards = nullptr;
        std::size_t count = 0;
        ASSERT_EQ(first(&boards, &count), FX2_OK);
        ASSERT_EQ(count, 3u);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(boards[i].index, i);
            EXPECT_EQ(boards[i].path, "1-" + std::to_string(i + 1));
            EXPECT_STREQ(boards[i].product, "fx2-control board");
            EXPECT_EQ(boards[i].serial,
                      std::string(1, static_cast<char>('A' + i)) + std::to_string(i + 1));
        }
        release(boards);
    }
    dlclose(library);
}

TEST(Library, EachFailureHasItsCodeAndSentence) {
    const ShortTransferTimeout shortTimeout;
    const struct {
        std::optional<unsigned> BoardFaults::*fault;
        int code;
        const char* reason;
        std::size_t logged;  // a refusal is the board's own answer, not a fault
    } cases[] = {
        {&BoardFaults::stallOn, FX2_ERROR_REFUSED, "reading port A: the board refused it", 0},
        {&BoardFaults::noAnswerOn, FX2_ERROR_TIMEOUT,
         "reading port A: the board at 1-1 did not answer within 50 ms", 1},
        {&BoardFaults::unplugAfter, FX2_ERROR_GONE,
         "reading port A: the board at 1-1 is gone "
         "(unplugged?)",
         1},
        // Not the value the board code would make of the previous reply's second byte.
        {&BoardFaults::shortReplyOn, FX2_ERROR_IO,
         "reading port A: the board answered with 1 of the 2 bytes of its reply", 1},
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
        EXPECT_EQ(driver.lines.size(), c.logged) << c.reason;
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
                 "writing 0x01 to port B: the board is gone (unplugged); close it and open it "
                 "again");
    EXPECT_EQ(emulated.Requests().size(), sent);
    EXPECT_EQ(driver.lines.size(), 1u);  // logged once, for the request that found out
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
                     "no board attached: looked for the USB IDs 04b4:8613 (FX2_CONTROL_USB_IDS "
                     "sets others)");
    }
    EmulatedBoardOptions denied = Board(0);
    denied.denyAccess = true;
    EmulatedBoardForTest emulated(denied);
    const ScopedDacCapabilityDrop asAnOrdinaryUser;
    ASSERT_TRUE(asAnOrdinaryUser.Dropped());
    const CollectedLines driver;
    const Opened opened;
    EXPECT_EQ(opened.status, FX2_ERROR_ACCESS);
    EXPECT_THAT(fx2_last_reason(), StartsWith("permission denied opening the board at 1-1: "));
}

// One rule for the library's users: a reply of fewer bytes than the request offers is a failure,
// whichever request it answers (the window's own path does not look at the count).
TEST(Library, AShortReplyToAnyRequestIsAnIOError) {
    const struct {
        std::function<int(fx2_board*)> call;
        const char* reason;
    } cases[] = {
        {[](fx2_board* board) { return fx2_set_mode(board, FX2_MODE_WORD_DEFAULT); },
         "sending the mode word 0x0954: the board answered with 1 of the 2 bytes of its reply"},
        {[](fx2_board* board) { return fx2_write_port(board, FX2_PORT_B, 0x1F); },
         "writing 0x1F to port B: the board answered with 1 of the 2 bytes of its reply"},
        {[](fx2_board* board) {
             unsigned value = 0;
             return fx2_read_port(board, FX2_PORT_D, &value);
         },
         "reading port D: the board answered with 1 of the 2 bytes of its reply"},
    };
    for (const auto& c : cases) {
        EmulatedBoardForTest emulated(WithFault(&BoardFaults::shortReplyOn, 1));
        const Opened opened;
        EXPECT_EQ(c.call(opened.board), FX2_ERROR_IO) << c.reason;
        EXPECT_STREQ(fx2_last_reason(), c.reason);
        EXPECT_EQ(c.call(opened.board), FX2_OK) << c.reason;  // the board is still usable
    }
}

// What a person or a setting hands the library comes back in a reason with "?" for whatever
// would act on a terminal: a title sequence, a screen clear, a NUL.
TEST(Library, OutsideTextReachesAReasonCleaned) {
    EmulatedBoardForTest emulated(Board(0x11));
    fx2_board* board = nullptr;
    EXPECT_EQ(fx2_open("\x1B]0;pwned\a", &board), FX2_ERROR_INVALID_ARGUMENT);
    EXPECT_THAT(fx2_last_reason(), StartsWith("bad board selector '?]0;pwned?': expected "));
    {
        const ScopedVariable variable("FX2_CONTROL_BOARD", "\x1B[2J1");
        EXPECT_EQ(fx2_open(nullptr, &board), FX2_ERROR_INVALID_ARGUMENT);
        EXPECT_THAT(fx2_last_reason(), StartsWith("FX2_CONTROL_BOARD=\"?[2J1\" is malformed"));
    }
    const ScopedVariable ids("FX2_CONTROL_USB_IDS",
                             "04b4:8613\r\x9B"
                             "31m");
    EXPECT_EQ(fx2_open(nullptr, &board), FX2_ERROR_INVALID_ARGUMENT);
    EXPECT_THAT(fx2_last_reason(), StartsWith("FX2_CONTROL_USB_IDS=\"04b4:8613??31m\" is "));
    fx2_board_info* boards = nullptr;
    std::size_t count = 0;
    EXPECT_EQ(fx2_list_boards(&boards, &count), FX2_ERROR_INVALID_ARGUMENT);
    EXPECT_THAT(fx2_last_reason(), StartsWith("FX2_CONTROL_USB_IDS=\"04b4:8613??31m\" is "));
}

// A list freed already is let go without harm, even once a newer list may stand where it was.
TEST(Library, AListFreedTwiceLeavesANewerListAlone) {
    EmulatedBoardForTest emulated(Board(0x11));
    fx2_board_info* first = nullptr;
    std::size_t count = 0;
    ASSERT_EQ(fx2_list_boards(&first, &count), FX2_OK) << fx2_last_reason();
    fx2_free_board_list(first);
    fx2_board_info* second = nullptr;
    ASSERT_EQ(fx2_list_boards(&second, &count), FX2_OK) << fx2_last_reason();
    EXPECT_NE(second, first);
    fx2_free_board_list(first);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(second[0].path, "1-1");
    EXPECT_STREQ(second[0].product, "fx2-control board");
    fx2_free_board_list(second);
    // Listed and freed over and over, as a program that watches the bus does: no list ever
    // stands where a freed one stood, so none can be taken for one.
    std::set<const fx2_board_info*> freed = {first, second};
    for (int round = 0; round < 20; ++round) {
        fx2_board_info* list = nullptr;
        ASSERT_EQ(fx2_list_boards(&list, &count), FX2_OK) << fx2_last_reason();
        EXPECT_FALSE(freed.contains(list)) << "round " << round;
        fx2_free_board_list(list);
        freed.insert(list);
    }
}

// A program that installed no handler hears nothing: its own messages stay its own.
TEST(Library, ItSaysNothingByItself) {
    const ShortTransferTimeout shortTimeout;
    EmulatedBoardForTest emulated(WithFault(&BoardFaults::noAnswerOn, 1));
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    {
        const Opened opened;
        unsigned value = 0;
        EXPECT_EQ(fx2_read_port(opened.board, FX2_PORT_A, &value), FX2_ERROR_TIMEOUT);
        const Opened second("1");
        EXPECT_EQ(second.status, FX2_ERROR_NO_BOARD);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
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
                 "expected a board's index, such as 0, its bus and port path, such as 1-1.4, or "
                 "serial: and its serial number, such as serial:RIG1");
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
    for (const int code : std::initializer_list<int>{
             FX2_OK, FX2_ERROR_INVALID_ARGUMENT, FX2_ERROR_NO_BOARD, FX2_ERROR_ACCESS,
             FX2_ERROR_REFUSED, FX2_ERROR_TIMEOUT, FX2_ERROR_GONE, FX2_ERROR_IO,
             FX2_ERROR_NO_RESOURCES, FX2_ERROR_BUSY, FX2_ERROR_NOT_OFFERED, -99, 1}) {
        ASSERT_NE(fx2_strerror(code), nullptr);
        EXPECT_STRNE(fx2_strerror(code), "") << code;
        // Each code the header names has a meaning of its own.
        EXPECT_EQ(std::string(fx2_strerror(code)) == "unknown error", code == -99 || code == 1)
            << code;
    }
    EXPECT_STREQ(fx2_strerror(FX2_ERROR_TIMEOUT), "the board did not answer in time");
    EXPECT_EQ(std::string(fx2_version()), std::to_string(FX2_VERSION_MAJOR) + "." +
                                              std::to_string(FX2_VERSION_MINOR) + "." +
                                              std::to_string(FX2_VERSION_PATCH));
    EXPECT_STREQ(fx2_version(), FX2_CONTROL_VERSION);
}

}  // namespace
