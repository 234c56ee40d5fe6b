// fx2ctl through the program's real path (UsbBoard, the device calls, the USB driver, libusb) to
// boards emulated at the USB device-file level: what each command line sends on the wire, what
// it prints, and how it ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/fx2ctl.h"
#include "emulator/model/board_model.h"
#include "protocol/board_protocol.h"
#include "tests/cli/fx2ctl_in_process.h"
#include "tests/support/board_options.h"
#include "tests/support/dac_capability_drop.h"
#include "tests/support/emulated_board.h"
#include "tests/support/pins_by_read.h"
#include "tests/support/port_value_cases.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/short_transfer_timeout.h"
#include "tests/support/wire_requests.h"

namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Words = std::vector<std::string>;

// The local time, with its offset from UTC.
constexpr const char* kTime =
    R"(20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\.[0-9][0-9][0-9])"
    R"([+-][0-9][0-9]:[0-9][0-9])";

const SetupPacket kWindowMode = Mode(0x0954);

// The board's vendor requests only: list reads the product string with standard requests.
std::vector<SetupPacket> VendorRequests(const EmulatedBoard& board) {
    std::vector<SetupPacket> vendor;
    for (const SetupPacket& setup : board.Requests()) {
        if (setup.requestType == 0xC0) {
            vendor.push_back(setup);
        }
    }
    return vendor;
}

TEST(Fx2ctlOnEmulatedBoard, EachCommandSendsItsRequestsAndPrintsItsLines) {
    const struct {
        Words words;
        std::vector<SetupPacket> sent;
        std::string printed;
    } cases[] = {
        {{"mode"}, {kWindowMode}, "0x0954\n"},
        {{"mode", "0954"}, {Mode(954)}, "0x03BA\n"},
        {{"mode", "1F"}, {Mode(0x1F)}, "0x001F\n"},
        {{"write", "B", "0x1F", "d", "200"}, {kWindowMode, Write(1, 31), Write(3, 200)}, ""},
        {{"write", "B", "-0x10"}, {kWindowMode, Write(1, 16)}, ""},
        {{"write", "E", "1", "b", "2"}, {kWindowMode, Write(4, 1), Write(1, 2)}, ""},
        {{"read", "A", "B"}, {kWindowMode, Read(0), Read(1)}, "0x5A\n0x00\n"},
        {{"--json", "read", "a", "4"},
         {kWindowMode, Read(0), Read(4)},
         "{\"port\":\"A\",\"value\":90}\n{\"port\":\"E\",\"value\":0}\n"},
        // Without a mode word the board keeps its own, in which port B is an input (reads FF).
        {{"--no-mode", "read", "B"}, {Read(1)}, "0xFF\n"},
        // Port A an output: it reads its latch, not its pins.
        {{"--mode", "0x0955", "read", "A"}, {Mode(0x0955), Read(0)}, "0x00\n"},
        {{"watch", "A", "--count", "1"}, {kWindowMode, Read(0)}, ""},
    };
    for (const auto& c : cases) {
        EmulatedBoardForTest emulated(Board(0x5A));
        const Ran ran = Fx2ctl(c.words);
        const std::string shown = ::testing::PrintToString(c.words);
        EXPECT_EQ(ran.status, 0) << shown << ran.err;
        EXPECT_THAT(ran.err, IsEmpty()) << shown;
        EXPECT_EQ(emulated.Requests(), c.sent) << shown << "\n" << emulated.Log();
        if (c.words.front() != "watch") {
            EXPECT_EQ(ran.out, c.printed) << shown;
        } else {
            EXPECT_THAT(ran.out, ContainsRegex(std::string("^") + kTime + " 0x5A\n$"));
        }
    }
}

TEST(Fx2ctlOnEmulatedBoard, WatchPrintsTheFirstValueAndThenEachChange) {
    // Port A's pins change by themselves after the second and the fourth read.
    EmulatedBoardForTest emulated(BoardWithPinScript(std::make_shared<PinScript>(
        std::vector<PinScript::Step>{{0x00, 2}, {0x11, 2}, {0x22, 1}})));
    const Ran ran = Fx2ctl({"--json", "watch", "A", "--interval", "1", "--count", "3"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    const std::string line = std::string(R"(\{"time":")") + kTime + R"(","port":"A","value":)";
    EXPECT_THAT(ran.out, ContainsRegex("^" + line + "0}\n" + line + "17}\n" + line + "34}\n$"));
    EXPECT_EQ(emulated.Requests(),
              (std::vector<SetupPacket>{kWindowMode, Read(0), Read(0), Read(0), Read(0), Read(0)}));
}

// libgpiod's spellings count too, and the time is UTC or local (with its offset) as mon's is.
TEST(Fx2ctlOnEmulatedBoard, WatchSaysItsTimeInTheZoneAskedOrNothingWhenQuiet) {
    const std::string utc =
        R"(20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\.[0-9][0-9][0-9]Z)";
    const struct {
        Words words;
        std::string printed;  // a pattern of the whole output
    } cases[] = {
        {{"watch", "A", "--interval", "1", "-n", "1", "--utc"}, "^" + utc + " 0x00\n$"},
        {{"watch", "A", "--interval", "1", "--num-events", "1", "--localtime"},
         std::string("^") + kTime + " 0x00\n$"},
        // Quiet, it ends after the same changes, having printed none of them.
        {{"watch", "A", "--interval", "1", "-q", "--count", "2"}, "^$"},
    };
    for (const auto& c : cases) {
        EmulatedBoardForTest emulated(BoardWithPinScript(
            std::make_shared<PinScript>(std::vector<PinScript::Step>{{0x00, 2}, {0x11, 2}})));
        const Ran ran = Fx2ctl(c.words);
        const std::string shown = ::testing::PrintToString(c.words);
        EXPECT_EQ(ran.status, 0) << shown << ran.err;
        EXPECT_THAT(ran.out, ContainsRegex(c.printed)) << shown;
        EXPECT_EQ(emulated.Requests().size(), c.words[4] == "-q" ? 4u : 2u) << shown;
    }
}

TEST(Fx2ctlOnEmulatedBoard, WriteTakesEveryValueOfTheWindowTable) {
    EmulatedBoardForTest emulated;
    for (const PortValueCase& c : kPortValueCases) {
        const std::size_t before = emulated.Requests().size();
        const Ran ran = Fx2ctl({"write", "B", std::string(c.text)});
        const auto sent = emulated.Requests();
        const std::vector<SetupPacket> now(sent.begin() + static_cast<long>(before), sent.end());
        if (c.value) {
            EXPECT_EQ(ran.status, 0) << "\"" << c.text << "\"";
            EXPECT_EQ(now, (std::vector<SetupPacket>{kWindowMode, Write(1, *c.value)}))
                << "\"" << c.text << "\"";
        } else {
            EXPECT_EQ(ran.status, 2) << "\"" << c.text << "\"";
            EXPECT_THAT(now, IsEmpty()) << "\"" << c.text << "\"";
        }
    }
}

TEST(Fx2ctlOnEmulatedBoard, BadUsageSendsNothingAndNamesTheArgument) {
    const struct {
        Words words;
        const char* boardVariable;
        const char* line;
    } cases[] = {
        {{"write", "B", "1", "D", "300"}, nullptr, "bad VALUE '300' for port D"},
        {{"write", "B", "1", "G", "2"}, nullptr, "bad PORT 'G'"},
        {{"mode", "0x10000"}, nullptr, "bad WORD '0x10000'"},
        {{"watch", "A", "--interval", "0"}, nullptr, "bad --interval '0'"},
        {{"watch", "A", "--count", "x"}, nullptr, "bad --count 'x'"},
        {{"--board", "1-", "read", "A"}, nullptr, "bad --board '1-'"},
        {{"read", "A"}, "first", "bad FX2_CONTROL_BOARD 'first'"},
        {{"--silent", "list"}, nullptr, "unknown option '--silent'"},
        {{"lsit"}, nullptr, "unknown command 'lsit'"},
    };
    EmulatedBoardForTest emulated;
    for (const auto& c : cases) {
        const Ran ran = Fx2ctl(c.words, c.boardVariable);
        const std::string shown = ::testing::PrintToString(c.words);
        EXPECT_EQ(ran.status, 2) << shown;
        EXPECT_THAT(ran.out, IsEmpty()) << shown;
        EXPECT_THAT(ran.err, ContainsRegex(std::string("^fx2ctl: ") + c.line +
                                           "[^\n]*\nTry 'fx2ctl --help'.\n$"))
            << shown;
    }
    // Not even opened: list's string requests are missing too.
    EXPECT_THAT(emulated.Requests(), IsEmpty()) << emulated.Log();
}

TEST(Fx2ctlOnEmulatedBoard, HelpAndVersionGoToStandardOutput) {
    EmulatedBoardForTest emulated;
    const Ran help = Fx2ctl({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, ::testing::StartsWith("Usage: fx2ctl [OPTIONS] COMMAND"));
    for (const char* named : {"list",
                              "mode [WORD]",
                              "write PORT VALUE",
                              "read PORT",
                              "watch PORT",
                              "--interval MS",
                              "-n, --count, --num-events N",
                              "get LINE [LINE ...] [--numeric]",
                              "set LINE=LEVEL",
                              "toggle LINE",
                              "mon LINE [LINE ...] [-e, --edges rising|falling|both]",
                              "[-p, --debounce, --debounce-period PERIOD] [--interval PERIOD]",
                              "[--utc] [--localtime] [-F, --format FMT]",
                              "[-q, --quiet]",
                              "direction LINE=DIRECTION",
                              "info",
                              "--board SELECTOR",
                              "--mode WORD",
                              "--no-mode",
                              "--json",
                              "--lines FILE",
                              "-h, --help",
                              "--version",
                              "FX2_CONTROL_BOARD"}) {
        EXPECT_THAT(help.out, HasSubstr(named));
    }
    const Ran version = Fx2ctl({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_THAT(version.out, ContainsRegex(R"(^fx2ctl [0-9]+\.[0-9]+\.[0-9]+
$)"));
    EXPECT_THAT(help.err + version.err, IsEmpty());
    EXPECT_THAT(emulated.Requests(), IsEmpty());
}

TEST(Fx2ctlOnEmulatedBoard, NoBoardListsNothingAndFailsTheOthers) {
    EmulatedBoardForTest emulated(EmulatedBoardForTest::NoBoard{});
    const Ran list = Fx2ctl({"list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_THAT(list.out + list.err, IsEmpty());
    for (const Words& words :
         {Words{"read", "A"}, Words{"mode"}, Words{"write", "B", "1"}, Words{"watch", "A"}}) {
        const Ran ran = Fx2ctl(words);
        EXPECT_EQ(ran.status, 1);
        EXPECT_THAT(ran.out, IsEmpty());
        EXPECT_EQ(ran.err,
                  "fx2-control: no board attached: looked for the USB IDs 04b4:8613 "
                  "(FX2_CONTROL_USB_IDS sets others)\n"
                  "fx2ctl: could not open the board\n");
    }
}

TEST(Fx2ctlOnEmulatedBoard, ABoardThatMayNotBeOpenedIsListedWithAQuestionMark) {
    EmulatedBoardOptions denied = Board(0);
    denied.denyAccess = true;
    EmulatedBoardForTest emulated(denied);
    const ScopedDacCapabilityDrop asAnOrdinaryUser;
    ASSERT_TRUE(asAnOrdinaryUser.Dropped());
    constexpr const char* kPermission =
        "fx2-control: permission denied opening the board at 1-1: install the udev rule";
    for (const bool json : {false, true}) {
        const Ran list = Fx2ctl(json ? Words{"--json", "list"} : Words{"list"});
        EXPECT_EQ(list.status, 0);
        EXPECT_EQ(list.out, json ? "{\"index\":0,\"path\":\"1-1\",\"id\":\"04b4:8613\","
                                   "\"product\":null,\"serial\":null,\"name\":null}\n"
                                 : "0  1-1  04b4:8613  ?\n");
        EXPECT_THAT(list.err, ::testing::StartsWith(kPermission));
    }
    const Ran read = Fx2ctl({"read", "A"});
    EXPECT_EQ(read.status, 1);
    EXPECT_THAT(read.err, ::testing::StartsWith(kPermission));
    EXPECT_THAT(read.err, ::testing::EndsWith("\nfx2ctl: could not open the board\n"));
}

TEST(Fx2ctlOnEmulatedBoard, ARefusedRequestIsNamedAndEndsTheCommand) {
    const struct {
        unsigned stalled;
        Words words;
        std::vector<SetupPacket> sent;
        const char* line;
    } cases[] = {
        {1, {"read", "A"}, {kWindowMode}, "sending the mode word 0x0954"},
        {1, {"mode", "0x1F"}, {Mode(0x1F)}, "sending the mode word 0x001F"},
        {2, {"read", "A", "B"}, {kWindowMode, Read(0)}, "reading port A"},
        {3,
         {"write", "B", "1", "D", "2", "E", "3"},
         {kWindowMode, Write(1, 1), Write(3, 2)},
         "writing 0x02 to port D"},
    };
    for (const auto& c : cases) {
        EmulatedBoardForTest emulated(WithFault(&BoardFaults::stallOn, c.stalled));
        const Ran ran = Fx2ctl(c.words);
        EXPECT_EQ(ran.status, 1);
        EXPECT_THAT(ran.out, IsEmpty());
        // The driver says nothing of a stall; fx2ctl names it.
        EXPECT_EQ(ran.err, std::string("fx2ctl: ") + c.line + " failed: the board refused it\n");
        EXPECT_EQ(emulated.Requests(), c.sent) << emulated.Log();
    }
}

TEST(Fx2ctlOnEmulatedBoard, ABoardThatNeverAnswersFailsWithinTheDriversTimeout) {
    EmulatedBoardForTest emulated(WithFault(&BoardFaults::noAnswerOn, 2));
    const auto start = std::chrono::steady_clock::now();
    const Ran ran = Fx2ctl({"read", "A"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err,
              "fx2-control: reading port A: the board at 1-1 did not answer within 1000 ms\n"
              "fx2ctl: reading port A failed\n");
    EXPECT_LT(took, std::chrono::milliseconds(1000 + 2000));
}

TEST(Fx2ctlOnEmulatedBoard, UnpluggingTheBoardEndsWatchWithTheReason) {
    // Unplugged once it has answered the mode word and two reads.
    EmulatedBoardForTest emulated(WithFault(&BoardFaults::unplugAfter, 3));
    const Ran ran = Fx2ctl({"watch", "A", "--interval", "1"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_THAT(ran.out, ContainsRegex(std::string("^") + kTime + " 0x5A\n$"));
    EXPECT_EQ(ran.err,
              "fx2-control: reading port A: the board at 1-1 is gone (unplugged?)\n"
              "fx2ctl: reading port A failed\n");
}

// Descriptors of this process open on the emulated board's device node.
std::size_t OpenOnNode(const EmulatedBoardForTest& emulated) {
    EmulatedBoardForTest& board = const_cast<EmulatedBoardForTest&>(emulated);
    const std::string node = board.Testbed().RootDir() + board.Board().DevNode();
    std::size_t open = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string() == node) {
            ++open;
        }
    }
    return open;
}

TEST(Fx2ctlOnEmulatedBoard, SigintAndSigtermEndWatchWithTheBoardClosed) {
    for (const int signal : {SIGINT, SIGTERM}) {
        EmulatedBoardForTest emulated(Board(0x5A));
        const std::size_t openBefore = OpenOnNode(emulated);  // the emulator's own end
        ::testing::internal::CaptureStdout();
        int status = -1;
        std::thread watching([&] {
            status = RunFx2ctl({"watch", "A", "--interval", "1"}, nullptr);
        });
        // Some reads in: the board is open and the signals are held for the watching thread.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (emulated.Requests().size() < 4 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::size_t openWhileWatching = OpenOnNode(emulated);
        pthread_kill(watching.native_handle(), signal);
        watching.join();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0) << strsignal(signal);
        EXPECT_THAT(out, ContainsRegex(std::string("^") + kTime + " 0x5A\n$"));
        EXPECT_EQ(openWhileWatching, openBefore + 1);  // so the check below sees an open board
        EXPECT_EQ(OpenOnNode(emulated), openBefore) << strsignal(signal);
    }
}

TEST(Fx2ctlOnEmulatedBoard, TwoBoardsAreListedAndChosenByIndexOrByPath) {
    EmulatedBoardForTest emulated(Board(0x11, 1));
    EmulatedBoardOptions blank = Board(0x22, 2);
    blank.product = "";  // a blank chip names itself with nothing
    EmulatedBoard& second = emulated.PlugAnother(blank);

    const Ran list = Fx2ctl({"list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "0  1-1  04b4:8613  fx2-control board\n1  1-2  04b4:8613  -\n");
    EXPECT_EQ(Fx2ctl({"--json", "list"}).out,
              "{\"index\":0,\"path\":\"1-1\",\"id\":\"04b4:8613\",\"product\":\"fx2-control "
              "board\",\"serial\":null,\"name\":null}\n"
              "{\"index\":1,\"path\":\"1-2\",\"id\":\"04b4:8613\",\"product\":\"\",\"serial\":null,"
              "\"name\":null}\n");
    // list sends none of the boards' own requests.
    EXPECT_THAT(VendorRequests(emulated.Board()), IsEmpty());
    EXPECT_THAT(VendorRequests(second), IsEmpty());
    EXPECT_EQ(emulated.Board().Ports(), (BoardPorts{{}, 0x11, 0}));

    const struct {
        Words words;
        const char* boardVariable;
        const char* printed;
    } chosen[] = {
        {{"read", "A"}, nullptr, "0x11\n"},
        {{"--board", "1", "read", "A"}, nullptr, "0x22\n"},
        {{"--board", "1-2", "read", "A"}, nullptr, "0x22\n"},
        {{"--board=1-1", "read", "A"}, nullptr, "0x11\n"},
        {{"read", "A"}, "1-2", "0x22\n"},
        {{"read", "A"}, "1", "0x22\n"},
        {{"--board", "0", "read", "A"}, "1-2", "0x11\n"},  // the option overrides the variable
    };
    for (const auto& c : chosen) {
        const Ran ran = Fx2ctl(c.words, c.boardVariable);
        EXPECT_EQ(ran.status, 0) << ::testing::PrintToString(c.words) << ran.err;
        EXPECT_EQ(ran.out, c.printed) << ::testing::PrintToString(c.words) << c.boardVariable;
    }
    EXPECT_EQ(VendorRequests(second).size(), 8u);  // four times the mode word and a read

    const struct {
        Words words;
        const char* boardVariable;
        const char* chosenBy;
        const char* where;
    } none[] = {
        {{"--board", "2", "read", "A"}, nullptr, "--board 2", "index 2"},
        {{"--board", "1-3", "mode"}, nullptr, "--board 1-3", "1-3"},
        {{"--board", "2-1", "read", "A"}, nullptr, "--board 2-1", "2-1"},
        {{"watch", "A"}, "1-1.1", "FX2_CONTROL_BOARD=1-1.1", "1-1.1"},
    };
    for (const auto& c : none) {
        const Ran ran = Fx2ctl(c.words, c.boardVariable);
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.err, std::string("fx2-control: no board at ") + c.where +
                               " (2 boards attached: 0 at 1-1, 1 at 1-2)\n"
                               "fx2ctl: could not open the board chosen by " +
                               c.chosenBy + "\n");
    }
}

TEST(Fx2ctlOnEmulatedBoard, AProductStringThatCannotBeReadIsAQuestionMark) {
    const ShortTransferTimeout shortTimeout;  // list waits as long as a request may take
    const struct {
        std::optional<unsigned> BoardFaults::*fault;
        const char* reason;
    } cases[] = {
        {&BoardFaults::stallOn, "LIBUSB_ERROR_PIPE (Pipe error)"},
        {&BoardFaults::noAnswerOn, "LIBUSB_ERROR_TIMEOUT (Operation timed out)"},
    };
    for (const auto& c : cases) {
        EmulatedBoardForTest emulated(WithFault(c.fault, 1));
        const Ran list = Fx2ctl({"list"});
        EXPECT_EQ(list.status, 0);
        EXPECT_EQ(list.out, "0  1-1  04b4:8613  ?\n");
        EXPECT_EQ(list.err,
                  std::string("fx2-control: cannot read the product string of the board at 1-1: ") +
                      c.reason + "\n");
    }
}

// A short reply has the library's sentence, as every failure the board causes does, before what
// failed: in every command that reads a port.
TEST(Fx2ctlOnEmulatedBoard, AShortReplyIsNamedWithTheLibrarysReason) {
    const ScratchFolder config;  // no names file of this machine's
    const ScopedVariable configHome("XDG_CONFIG_HOME", config.path.string());
    const struct {
        Words words;
        const char* failed;
    } cases[] = {
        {{"read", "A"}, "reading port A"}, {{"watch", "A"}, "reading port A"},
        {{"get", "A3"}, "reading A3"},     {{"set", "B0=1"}, "setting B0"},
        {{"mon", "A3"}, "watching A3"},
    };
    for (const auto& c : cases) {
        EmulatedBoardForTest emulated(WithFault(&BoardFaults::shortReplyOn, 2));
        const Ran ran = Fx2ctl(c.words);
        EXPECT_EQ(ran.status, 1) << c.failed;
        EXPECT_THAT(ran.out, IsEmpty());
        // The second request: the read, or for set what the board offers.
        EXPECT_THAT(ran.err, ContainsRegex("^fx2-control: [^\n]*the board answered with 1 of the "
                                           "[24] bytes of its reply\n"));
        EXPECT_THAT(ran.err,
                    ::testing::EndsWith(std::string("\nfx2ctl: ") + c.failed + " failed\n"));
    }
}

// A malformed setting of the environment is bad usage, whichever variable it is.
TEST(Fx2ctlOnEmulatedBoard, AMalformedSettingIsBadUsageAndSendsNothing) {
    EmulatedBoardForTest emulated;
    const struct {
        Words words;
        const char* boardVariable;
        std::optional<std::string> usbIds;
        const char* named;
    } cases[] = {
        {{"read", "A"}, "first", {}, "FX2_CONTROL_BOARD"},
        {{"read", "A"}, nullptr, "04b4", "FX2_CONTROL_USB_IDS"},
        {{"mode"}, nullptr, "04b4:8613,", "FX2_CONTROL_USB_IDS"},
        {{"list"}, nullptr, "xyz", "FX2_CONTROL_USB_IDS"},
    };
    for (const auto& c : cases) {
        const ScopedVariable usbIds("FX2_CONTROL_USB_IDS", c.usbIds);
        const Ran ran = Fx2ctl(c.words, c.boardVariable);
        const std::string shown = ::testing::PrintToString(c.words);
        EXPECT_EQ(ran.status, 2) << shown;
        EXPECT_THAT(ran.out, IsEmpty()) << shown;
        EXPECT_THAT(ran.err, HasSubstr(c.named)) << shown;
    }
    EXPECT_THAT(emulated.Requests(), IsEmpty()) << emulated.Log();
}

}  // namespace
