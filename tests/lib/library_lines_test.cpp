// Lines through the C API: their names and the names file, get, set and toggle on the wire of a
// board of version 2 and of a three-request board, what is refused before anything is sent, and
// a line that is an input.
#include <errno.h>
#include <fx2control.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/emulated_board.h"
#include "tests/support/library_board.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/three_request_board.h"
#include "tests/support/wire_requests.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Lines = std::vector<unsigned>;

constexpr unsigned A3 = FX2_LINE(FX2_PORT_A, 3);
constexpr unsigned B0 = FX2_LINE(FX2_PORT_B, 0);
constexpr unsigned B1 = FX2_LINE(FX2_PORT_B, 1);
constexpr unsigned B7 = FX2_LINE(FX2_PORT_B, 7);
constexpr unsigned D7 = FX2_LINE(FX2_PORT_D, 7);

struct Names {
    fx2_line_names* names = nullptr;
    int status = FX2_OK;
    int error = 0;  // errno as the load left it
    explicit Names(const char* path) : status(fx2_line_names_load(path, &names)), error(errno) {}
    ~Names() { fx2_line_names_free(names); }
    Names(const Names&) = delete;
    Names& operator=(const Names&) = delete;

    std::optional<unsigned> Find(const char* name) const {
        unsigned line = 0;
        return fx2_line_find(names, name, &line) == FX2_OK ? std::optional(line) : std::nullopt;
    }
};

using Opened = LibraryBoard;

TEST(LibraryLines, ALineIsAPortAndABitInEitherCase) {
    const struct {
        const char* text;
        std::optional<unsigned> line;
    } cases[] = {
        {"A0", 0},
        {"a3", 3},
        {"B0", 8},
        {"b7", 15},
        {"E7", 39},
        {"e0", 32},
        {"B8", {}},
        {"F0", {}},
        {"A", {}},
        {"A10", {}},
        {"", {}},
        {" A0", {}},
        {"0A", {}},
        {"A-1", {}},
        {"\xC3\x84"
         "0",
         {}},
    };
    for (const auto& c : cases) {
        unsigned line = 99;
        const int status = fx2_parse_line(c.text, &line);
        EXPECT_EQ(status == FX2_OK ? std::optional(line) : std::nullopt, c.line) << c.text;
        if (!c.line) {
            EXPECT_EQ(line, 99u);
            EXPECT_THAT(fx2_last_reason(), HasSubstr("expected A0 to E7"));
        }
    }
    EXPECT_EQ(FX2_LINE(FX2_PORT_E, 7) + 1, FX2_LINE_COUNT);
    EXPECT_EQ(fx2_mode_port_is_output(FX2_MODE_WORD_DEFAULT, FX2_PORT_A), 0);
    EXPECT_EQ(fx2_mode_port_is_output(FX2_MODE_WORD_DEFAULT, FX2_PORT_E), 1);
    EXPECT_EQ(fx2_mode_port_is_output(0x0955, FX2_PORT_A), 1);
    EXPECT_EQ(fx2_mode_port_is_output(0xFFFF, FX2_PORT_COUNT), 0);
}

TEST(LibraryLines, ANamesFileNamesLinesWithCommentsAndBlankLines) {
    const ScratchFolder scratch;
    const std::string file = scratch.Write("rig.conf",
                                           "# the test rig\n"
                                           "relay1 = B0\n"
                                           "\n"
                                           "  Lamp_2=b1   # on the front\r\n"
                                           "start-button\t=\tA3\n"
                                           "pump = B0\n"
                                           "x9 = E7");
    const Names names(file.c_str());
    ASSERT_EQ(names.status, FX2_OK) << fx2_last_reason();
    EXPECT_EQ(names.Find("relay1"), B0);
    EXPECT_EQ(names.Find("Lamp_2"), B1);
    EXPECT_EQ(names.Find("start-button"), A3);
    EXPECT_EQ(names.Find("x9"), FX2_LINE(FX2_PORT_E, 7));
    EXPECT_EQ(names.Find("b7"), B7);                // line names as always
    EXPECT_EQ(names.Find("lamp_2"), std::nullopt);  // a name's letter case counts
    EXPECT_EQ(names.Find("relay2"), std::nullopt);
    EXPECT_THAT(fx2_last_reason(), HasSubstr("or a name of " + file));
    // And back from a line to its names, in the file's order.
    EXPECT_STREQ(fx2_line_alias(names.names, B1, 0), "Lamp_2");
    EXPECT_EQ(fx2_line_alias(names.names, B1, 1), nullptr);
    EXPECT_STREQ(fx2_line_alias(names.names, B0, 0), "relay1");
    EXPECT_STREQ(fx2_line_alias(names.names, B0, 1), "pump");
    EXPECT_EQ(fx2_line_alias(names.names, B7, 0), nullptr);
    EXPECT_EQ(fx2_line_alias(nullptr, B0, 0), nullptr);
    unsigned line = 0;
    EXPECT_EQ(fx2_line_find(nullptr, "relay1", &line), FX2_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(fx2_line_find(nullptr, "D7", &line), FX2_OK);
    EXPECT_EQ(line, D7);
}

TEST(LibraryLines, EveryBadLineOfANamesFileIsNamedWithItsNumber) {
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"relay1 = B0\nrelay2 B1\n", ":2: expected NAME = LINE"},
        {"relay1 = B8\n", ":1: bad LINE 'B8' for relay1"},
        {"relay1 = relay2\n", ":1: bad LINE 'relay2'"},
        {"relay1 =\n", ":1: bad LINE ''"},
        {"= B0\n", ":1: no NAME"},
        {"# ok\n\nB1 = B0\n", ":3: 'B1' is a line itself"},
        {"a3 = B0\n", ":1: 'a3' is a line itself"},
        {"1relay = B0\n", ":1: bad NAME '1relay'"},
        {"relay one = B0\n", ":1: bad NAME 'relay one'"},
        {"relay.1 = B0\n", ":1: bad NAME 'relay.1'"},
        {"relay1 = B0\nrelay1 = B1\n", ":2: 'relay1' is named already, on line 1"},
        // The file's own bytes are quoted with "?" for what would act on a terminal, and a NUL
        // does not cut the reason short.
        {"\x1B]0;pwned\a = B0\n", ":1: bad NAME '?]0;pwned?': letters"},
        {std::string("re\0lay = B0\n", 12), ":1: bad NAME 're?lay': letters"},
        {"relay1 = B\x1B[2J\n", ":1: bad LINE 'B?[2J' for relay1"},
        {"\xC2\x9B"
         "31m = A0\n",
         ":1: bad NAME '?31m'"},
    };
    const ScratchFolder scratch;
    for (const auto& c : cases) {
        const std::string file = scratch.Write("lines.conf", c.text);
        const Names names(file.c_str());
        EXPECT_EQ(names.status, FX2_ERROR_INVALID_ARGUMENT) << ::testing::PrintToString(c.text);
        EXPECT_EQ(names.names, nullptr);
        EXPECT_THAT(fx2_last_reason(), ::testing::StartsWith(file + c.reason))
            << ::testing::PrintToString(c.text);
        EXPECT_EQ(names.error, 0) << "a bad line is no failure of the system's";
    }
    // A file the system will not let be read says why in errno too, as the system does.
    const Names missing((scratch.path / "none.conf").c_str());
    EXPECT_EQ(missing.status, FX2_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_THAT(fx2_last_reason(), HasSubstr("none.conf: No such file or directory"));
}

// A file that is no regular file is refused at once: read, a FIFO would wait for a writer for
// ever, the default file's as much as one named.
TEST(LibraryLines, ANamesFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
    const ScratchFolder scratch;
    std::filesystem::create_directories(scratch.path / "fx2-control");
    const std::string fifo = (scratch.path / "fx2-control" / "lines.conf").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* path;  // NULL: the default file, which is the FIFO
        std::string reason;
    } cases[] = {
        {fifo.c_str(), fifo + ": not a regular file but a FIFO"},
        {nullptr, fifo + ": not a regular file but a FIFO"},
        {scratch.path.c_str(), scratch.path.string() + ": not a regular file but a folder"},
        {"/dev/null", "/dev/null: not a regular file but a device"},
    };
    const ScopedVariable configHome("XDG_CONFIG_HOME", scratch.path.string());
    for (const auto& c : cases) {
        const Names names(c.path);
        EXPECT_EQ(names.status, FX2_ERROR_INVALID_ARGUMENT) << c.reason;
        EXPECT_EQ(fx2_last_reason(), "cannot read the line names " + c.reason);
    }
}

// A byte-order mark, as some editors write one, is no part of the first name.
TEST(LibraryLines, AByteOrderMarkAtTheStartIsSkipped) {
    const ScratchFolder scratch;
    const Names names(scratch.Write("lines.conf", "\xEF\xBB\xBFrelay1 = B0\nlamp = B1\n").c_str());
    ASSERT_EQ(names.status, FX2_OK) << fx2_last_reason();
    EXPECT_EQ(names.Find("relay1"), B0);
    EXPECT_EQ(names.Find("lamp"), B1);
}

// The default file sits where configuration lives; absent, there are just no names.
TEST(LibraryLines, WithoutAPathTheNamesComeFromTheConfigurationFolderIfThereAreAny) {
    const ScratchFolder scratch;
    const ScopedVariable configHome("XDG_CONFIG_HOME", scratch.path.string());
    {
        const Names none(nullptr);
        EXPECT_EQ(none.status, FX2_OK) << fx2_last_reason();
        EXPECT_EQ(none.Find("relay1"), std::nullopt);
        EXPECT_EQ(none.Find("A3"), A3);
    }
    scratch.Write("fx2-control/lines.conf", "relay1 = B0\n");
    {
        const Names found(nullptr);
        EXPECT_EQ(found.status, FX2_OK) << fx2_last_reason();
        EXPECT_EQ(found.Find("relay1"), B0);
    }
    scratch.Write("fx2-control/lines.conf", "relay1 = B9\n");
    {
        const Names bad(nullptr);
        EXPECT_EQ(bad.status, FX2_ERROR_INVALID_ARGUMENT);
        EXPECT_THAT(fx2_last_reason(),
                    HasSubstr(scratch.path.string() + "/fx2-control/lines.conf:1: bad LINE"));
    }
    // Without the variable, or with a relative value that does not count, it is ~/.config.
    const ScratchFolder home;
    home.Write(".config/fx2-control/lines.conf", "lamp = B1\n");
    const ScopedVariable homeVariable("HOME", home.path.string());
    for (const std::optional<std::string>& configHomeValue :
         {std::optional<std::string>(), std::optional<std::string>("relative/config")}) {
        const ScopedVariable notAbsolute("XDG_CONFIG_HOME", configHomeValue);
        const Names fromHome(nullptr);
        EXPECT_EQ(fromHome.status, FX2_OK) << fx2_last_reason();
        EXPECT_EQ(fromHome.Find("lamp"), B1) << configHomeValue.value_or("(unset)");
        EXPECT_EQ(fromHome.Find("relay1"), std::nullopt);
    }
}

// The two kinds of board the library meets: one running fx2-control's firmware, which offers
// version 2's requests, and one that answers the window's three alone.
struct BoardKind {
    const char* name;
    EmulatedBoardOptions (*options)(EmulatedBoardOptions);
};
const BoardKind kVersion2 = {"version 2", [](EmulatedBoardOptions o) { return o; }};
const BoardKind kThreeRequests = {"three requests", ThreeRequestBoard};

EmulatedBoardOptions PortAPins(std::uint8_t pins) {
    EmulatedBoardOptions options;
    options.portAPins = pins;
    return options;
}

WireRequest Sent(const SetupPacket& setup, std::vector<std::uint8_t> data = {}) {
    return {setup, std::move(data)};
}

TEST(LibraryLines, GetReadsOnePortOnceAndSeveralInOneRequestWhereTheBoardOffersIt) {
    const Lines several = {B7, A3, B1, FX2_LINE(FX2_PORT_A, 2), B7};
    const Lines onePort = {B7, B1, B7};
    const struct {
        const BoardKind& kind;
        const Lines& lines;
        std::vector<WireRequest> wire;
    } cases[] = {
        {kVersion2, several, {Sent(Features()), Sent(ReadState())}},
        {kThreeRequests, several, {Sent(Features()), Sent(Read(1)), Sent(Read(0))}},
        // One port's read is the window's own request: no need to ask what the board offers.
        {kVersion2, onePort, {Sent(Read(1))}},
        {kThreeRequests, onePort, {Sent(Read(1))}},
    };
    for (const auto& c : cases) {
        EmulatedBoardForTest emulated(c.kind.options(PortAPins(0x08)));
        const Opened opened;
        ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
        ASSERT_EQ(fx2_set_mode(opened.board, FX2_MODE_WORD_DEFAULT), FX2_OK);
        ASSERT_EQ(fx2_write_port(opened.board, FX2_PORT_B, 0x81), FX2_OK);
        std::vector<unsigned> levels(c.lines.size(), 9);
        ASSERT_EQ(fx2_get_lines(opened.board, c.lines.data(), c.lines.size(), levels.data()),
                  FX2_OK)
            << fx2_last_reason();
        const std::vector<unsigned> expected = c.lines.size() == 5
                                                   ? std::vector<unsigned>{1, 1, 0, 0, 1}
                                                   : std::vector<unsigned>{1, 0, 1};
        EXPECT_EQ(levels, expected) << c.kind.name;
        EXPECT_EQ(emulated.Wire(2), c.wire) << c.kind.name;
    }
}

// On a board of version 2 each port touched is one request that the board carries out in one
// step, never a read and a write from here; on a three-request board the library reads and
// writes, the other pins kept either way.
TEST(LibraryLines, SetAndToggleChangeEachPortOnceKeepingItsOtherPins) {
    const struct {
        const BoardKind& kind;
        std::vector<WireRequest> wire;
    } cases[] = {
        {kVersion2,
         {Sent(Features()), Sent(ChangePins(1), {0x01, 0x80, 0x00}),
          Sent(ChangePins(3), {0x80, 0x00, 0x00}), Sent(ChangePins(3), {0x00, 0x00, 0x80}),
          Sent(ChangePins(1), {0x00, 0x00, 0x02})}},
        {kThreeRequests,
         {Sent(Features()), Sent(Read(1)), Sent(Write(1, 0x71)), Sent(Read(3)),
          Sent(Write(3, 0x8F)), Sent(Read(3)), Sent(Write(3, 0x0F)), Sent(Read(1)),
          Sent(Write(1, 0x73))}},
    };
    for (const auto& c : cases) {
        EmulatedBoardForTest emulated(c.kind.options({}));
        const Opened opened;
        ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
        ASSERT_EQ(fx2_set_mode(opened.board, FX2_MODE_WORD_DEFAULT), FX2_OK);
        ASSERT_EQ(fx2_write_port(opened.board, FX2_PORT_B, 0xF0), FX2_OK);
        ASSERT_EQ(fx2_write_port(opened.board, FX2_PORT_D, 0x0F), FX2_OK);

        const Lines lines = {B0, D7, B7};
        const unsigned levels[] = {1, 1, 0};
        ASSERT_EQ(fx2_set_lines(opened.board, lines.data(), levels, lines.size()), FX2_OK)
            << fx2_last_reason();
        ASSERT_EQ(fx2_toggle_lines(opened.board, std::vector<unsigned>{D7, B1}.data(), 2), FX2_OK)
            << fx2_last_reason();

        EXPECT_EQ(emulated.Wire(3), c.wire) << c.kind.name;
        EXPECT_EQ(emulated.Board().Ports().latches[FX2_PORT_B], 0x73) << c.kind.name;
        EXPECT_EQ(emulated.Board().Ports().latches[FX2_PORT_D], 0x0F) << c.kind.name;
    }
}

// A line the library knows to be an input is refused with the same sentence whoever asks;
// knowing nothing, it reads the state where the board has one, and on a three-request board,
// where it cannot know, the write goes out.
TEST(LibraryLines, WritingALineKnownToBeAnInputIsRefusedWithItsReason) {
    const unsigned one = 1;
    const struct {
        const BoardKind& kind;
        bool modeSent;  // the window's 0x0954: A an input, B to E outputs
        unsigned line;
        bool toggle;
        int status;
        const char* reason;
        std::vector<WireRequest> wire;  // after the mode word
    } cases[] = {
        {kVersion2,
         true,
         A3,
         false,
         FX2_ERROR_INVALID_ARGUMENT,
         "line A3 is an input: setting it would change no pin (make it an output first)",
         {}},
        {kVersion2,
         true,
         A3,
         true,
         FX2_ERROR_INVALID_ARGUMENT,
         "line A3 is an input: toggling it would change no pin",
         {}},
        // Just powered up, every pin is an input: the state says so.
        {kVersion2,
         false,
         B0,
         false,
         FX2_ERROR_INVALID_ARGUMENT,
         "line B0 is an input",
         {Sent(Features()), Sent(ReadState())}},
        {kThreeRequests, true, A3, false, FX2_ERROR_INVALID_ARGUMENT, "line A3 is an input", {}},
        // Port B an input reads its open pins, 1s, and they go back as the latch.
        {kThreeRequests,
         false,
         B0,
         false,
         FX2_OK,
         "",
         {Sent(Features()), Sent(Read(1)), Sent(Write(1, 0xFF))}},
    };
    for (const auto& c : cases) {
        EmulatedBoardForTest emulated(c.kind.options({}));
        const Opened opened;
        ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
        if (c.modeSent) {
            ASSERT_EQ(fx2_set_mode(opened.board, FX2_MODE_WORD_DEFAULT), FX2_OK);
        }
        const int status = c.toggle ? fx2_toggle_lines(opened.board, &c.line, 1)
                                    : fx2_set_lines(opened.board, &c.line, &one, 1);
        EXPECT_EQ(status, c.status) << c.kind.name << " " << c.reason;
        if (status != FX2_OK) {
            EXPECT_THAT(fx2_last_reason(), ::testing::StartsWith(c.reason));
        }
        EXPECT_EQ(emulated.Wire(c.modeSent ? 1 : 0), c.wire) << c.kind.name << c.reason;
    }
}

TEST(LibraryLines, WhatCannotBeSentIsRefusedBeforeAnythingIs) {
    EmulatedBoardForTest emulated;
    const Opened opened;
    ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
    fx2_board* board = opened.board;
    static const unsigned twice[] = {B0, B1, B0};
    static const unsigned beyond[] = {B0, FX2_LINE_COUNT};
    static const unsigned levels[] = {1, 2, 0};
    static const unsigned directions[] = {FX2_DIRECTION_OUTPUT, FX2_DIRECTION_INPUT, 1};
    unsigned read[3] = {};
    fx2_monitor* monitor = nullptr;
    const struct {
        std::function<int()> call;
        const char* reason;
    } cases[] = {
        {[&] { return fx2_set_lines(board, twice, levels, 3); }, "fx2_set_lines got line B0 twice"},
        {[&] { return fx2_set_lines(board, twice, levels, 2); }, "got the level 2 for B1"},
        {[&] { return fx2_set_lines(board, beyond, levels, 2); }, "got line 40, which does not"},
        {[&] { return fx2_set_lines(board, twice, nullptr, 1); }, "got NULL for the levels"},
        {[&] { return fx2_toggle_lines(board, twice, 3); }, "fx2_toggle_lines got line B0 twice"},
        {[&] { return fx2_toggle_lines(board, nullptr, 1); }, "fx2_toggle_lines got no lines"},
        {[&] { return fx2_get_lines(board, beyond, 2, read); }, "fx2_get_lines got line 40"},
        {[&] { return fx2_get_lines(board, twice, 0, read); }, "fx2_get_lines got no lines"},
        {[&] { return fx2_monitor_start(board, twice, 3, FX2_EDGES_BOTH, 0, 0, &monitor); },
         "fx2_monitor_start got line B0 twice"},
        {[&] { return fx2_monitor_start(board, twice, 1, 0, 0, 0, &monitor); }, "got edges 0"},
        {[&] { return fx2_monitor_start(board, twice, 1, 4, 0, 0, &monitor); }, "got edges 4"},
        {[&] { return fx2_set_line_directions(board, twice, directions, 3); },
         "fx2_set_line_directions got line B0 twice"},
        {[&] { return fx2_set_line_directions(board, twice, levels, 2); },
         "got the direction 2 for B1: FX2_DIRECTION_INPUT or FX2_DIRECTION_OUTPUT"},
        {[&] { return fx2_set_line_directions(board, twice, nullptr, 1); },
         "got NULL for the directions"},
        {[&] { return fx2_get_line_directions(board, beyond, 2, read); },
         "fx2_get_line_directions got line 40"},
        {[&] { return fx2_get_line_directions(board, twice, 1, nullptr); },
         "got NULL for the directions"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), FX2_ERROR_INVALID_ARGUMENT) << c.reason;
        EXPECT_THAT(fx2_last_reason(), HasSubstr(c.reason));
    }
    EXPECT_EQ(monitor, nullptr);
    EXPECT_THAT(emulated.Requests(), IsEmpty()) << emulated.Log();
}

TEST(LibraryLines, AFailedRequestNamesItsPortAndAShortReplyIsOne) {
    const Lines lines = {B0};
    const Lines twoPorts = {B0, A3};
    const unsigned level = 1;
    unsigned read[2] = {9, 9};
    const auto set = [&](fx2_board* board) {
        return fx2_set_lines(board, lines.data(), &level, 1);
    };
    const struct {
        const BoardKind& kind;
        std::optional<unsigned> BoardFaults::*fault;
        unsigned request;  // the mode word is the first
        std::function<int(fx2_board*)> call;
        int status;
        const char* reason;
    } cases[] = {
        {kVersion2, &BoardFaults::stallOn, 3, set, FX2_ERROR_REFUSED,
         "changing pins of port B: the board refused it"},
        {kVersion2, &BoardFaults::shortReplyOn, 2, set, FX2_ERROR_IO,
         "asking the board what it offers: the board answered with 1 of the 4 bytes"},
        {kThreeRequests, &BoardFaults::stallOn, 4, set, FX2_ERROR_REFUSED,
         "writing 0x01 to port B: the board refused it"},
        {kThreeRequests, &BoardFaults::shortReplyOn, 3, set, FX2_ERROR_IO,
         "reading port B: the board answered with 1 of the 2 bytes"},
        {kVersion2, &BoardFaults::shortReplyOn, 2,
         [&](fx2_board* board) { return fx2_get_lines(board, lines.data(), 1, read); },
         FX2_ERROR_IO, "reading port B: the board answered with 1 of the 2 bytes"},
        {kVersion2, &BoardFaults::shortReplyOn, 3,
         [&](fx2_board* board) { return fx2_get_lines(board, twoPorts.data(), 2, read); },
         FX2_ERROR_IO, "reading the board's state: the board answered with 1 of the 17 bytes"},
        {kVersion2, &BoardFaults::shortReplyOn, 2,
         [&](fx2_board* board) {
             fx2_monitor* monitor = nullptr;
             return fx2_monitor_start(board, lines.data(), 1, FX2_EDGES_BOTH, 0, 0, &monitor);
         },
         FX2_ERROR_IO, "reading port B: the board answered with 1 of the 2 bytes"},
    };
    for (const auto& c : cases) {
        EmulatedBoardOptions options;
        options.faults.*c.fault = c.request;
        EmulatedBoardForTest emulated(c.kind.options(options));
        const Opened opened;
        ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
        ASSERT_EQ(fx2_set_mode(opened.board, FX2_MODE_WORD_DEFAULT), FX2_OK);
        EXPECT_EQ(c.call(opened.board), c.status) << c.reason;
        EXPECT_THAT(fx2_last_reason(), ::testing::StartsWith(c.reason));
        EXPECT_THAT(read, ::testing::Each(9u));
        EXPECT_EQ(emulated.Requests().size(), c.request) << emulated.Log();
    }
}

}  // namespace
