// What a board of version 2 offers and a three-request board does not, through the C API: the
// question asked once per open, each pin's direction set and read, the whole board read in one
// request, and the refusal, with its reason, on a board that cannot.
#include <fx2control.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "protocol/board_protocol.h"
#include "tests/support/emulated_board.h"
#include "tests/support/library_board.h"
#include "tests/support/short_transfer_timeout.h"
#include "tests/support/three_request_board.h"
#include "tests/support/wire_requests.h"

namespace {

using ::testing::StartsWith;

constexpr unsigned A2 = FX2_LINE(FX2_PORT_A, 2);
constexpr unsigned A3 = FX2_LINE(FX2_PORT_A, 3);
constexpr unsigned B0 = FX2_LINE(FX2_PORT_B, 0);
constexpr unsigned B1 = FX2_LINE(FX2_PORT_B, 1);
constexpr unsigned B7 = FX2_LINE(FX2_PORT_B, 7);
constexpr unsigned kOut = FX2_DIRECTION_OUTPUT;
constexpr unsigned kIn = FX2_DIRECTION_INPUT;

TEST(LibraryDirections, SingleLinesChangeDirectionAndTheStateShowsThem) {
    EmulatedBoardOptions options;
    options.portAPins = 0x50;
    EmulatedBoardForTest emulated(options);
    const LibraryBoard opened;
    ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
    fx2_board* board = opened.board;
    ASSERT_EQ(fx2_set_mode(board, FX2_MODE_WORD_DEFAULT), FX2_OK);

    const unsigned lines[] = {A3, B0, B1};
    const unsigned directions[] = {kOut, kIn, kIn};
    ASSERT_EQ(fx2_set_line_directions(board, lines, directions, 3), FX2_OK) << fx2_last_reason();
    const unsigned one = 1;
    EXPECT_EQ(fx2_set_lines(board, &A3, &one, 1), FX2_OK) << fx2_last_reason();
    EXPECT_EQ(fx2_set_lines(board, &B0, &one, 1), FX2_ERROR_INVALID_ARGUMENT);
    EXPECT_THAT(fx2_last_reason(), StartsWith("line B0 is an input"));

    const unsigned asked[] = {A3, A2, B0, B7, A3};
    unsigned read[5] = {9, 9, 9, 9, 9};
    ASSERT_EQ(fx2_get_line_directions(board, asked, 5, read), FX2_OK) << fx2_last_reason();
    EXPECT_THAT(read, ::testing::ElementsAre(kOut, kIn, kIn, kOut, kOut));
    fx2_board_state state{};
    ASSERT_EQ(fx2_read_state(board, &state), FX2_OK) << fx2_last_reason();
    EXPECT_THAT(state.outputs, ::testing::ElementsAre(0x08, 0xFC, 0xFF, 0xFF, 0xFF));
    EXPECT_THAT(state.latches, ::testing::ElementsAre(0x08, 0x00, 0x00, 0x00, 0x00));
    // A3 drives its latch bit beside the pins of port A's inputs; B0 and B1 read open, 1s.
    EXPECT_THAT(state.levels, ::testing::ElementsAre(0x58, 0x03, 0x00, 0x00, 0x00));
    EXPECT_EQ(state.mode_word, FX2_MODE_WORD_DEFAULT);

    EXPECT_EQ(emulated.Wire(1), (std::vector<WireRequest>{{Features()},
                                                          {SetDirections(0), {0x08, 0x08}},
                                                          {SetDirections(1), {0x03, 0x00}},
                                                          {ChangePins(0), {0x08, 0x00, 0x00}},
                                                          {ReadState()},
                                                          {ReadState()}}));
    // The next mode word sets whole ports again, and the library knows it without asking.
    ASSERT_EQ(fx2_set_mode(board, FX2_MODE_WORD_DEFAULT), FX2_OK);
    const std::size_t sent = emulated.Requests().size();
    EXPECT_EQ(fx2_set_lines(board, &A3, &one, 1), FX2_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(fx2_set_lines(board, &B0, &one, 1), FX2_OK);
    EXPECT_EQ(emulated.Wire(sent), (std::vector<WireRequest>{{ChangePins(1), {1, 0, 0}}}));
}

// The new calls on a board that offers only the window's three: each refused with the reason a
// person can act on, having asked the board once.
TEST(LibraryDirections, AThreeRequestBoardRefusesWhatItDoesNotOffer) {
    EmulatedBoardForTest emulated(ThreeRequestBoard());
    const LibraryBoard opened;
    ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
    fx2_board* board = opened.board;
    const unsigned direction = kOut;
    unsigned read = 9;
    fx2_board_state state{};
    state.mode_word = 0x1234;
    const struct {
        std::function<int()> call;
        const char* reason;
    } cases[] = {
        {[&] { return fx2_set_line_directions(board, &B0, &direction, 1); },
         "setting the directions of port B: the board's firmware does not offer per-line "
         "directions; load fx2-control's firmware"},
        {[&] { return fx2_get_line_directions(board, &B0, 1, &read); },
         "reading the board's state: the board's firmware does not offer reading the whole "
         "board at once; load fx2-control's firmware"},
        {[&] { return fx2_read_state(board, &state); }, "reading the board's state: the board's"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), FX2_ERROR_NOT_OFFERED);
        EXPECT_THAT(fx2_last_reason(), StartsWith(c.reason));
    }
    EXPECT_EQ(read, 9u);
    EXPECT_EQ(state.mode_word, 0x1234);
    unsigned offers = 99;
    EXPECT_EQ(fx2_board_offers(board, &offers), FX2_OK);
    EXPECT_EQ(offers, 0u);
    EXPECT_EQ(emulated.Requests(), std::vector<SetupPacket>{Features()}) << emulated.Log();
}

// Asked once per open; a question that fails is asked again, not taken for an answer.
TEST(LibraryDirections, TheBoardIsAskedWhatItOffersOncePerOpen) {
    const ShortTransferTimeout shortTimeout;
    EmulatedBoardOptions options;
    options.faults.noAnswerOn = 1;
    EmulatedBoardForTest emulated(options);
    for (int open = 0; open < 2; ++open) {
        const LibraryBoard opened;
        ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
        unsigned offers = 99;
        if (open == 0) {
            EXPECT_EQ(fx2_board_offers(opened.board, &offers), FX2_ERROR_TIMEOUT);
            EXPECT_EQ(offers, 99u);
        }
        for (int ask = 0; ask < 2; ++ask) {
            EXPECT_EQ(fx2_board_offers(opened.board, &offers), FX2_OK) << fx2_last_reason();
            // The EEPROM's bit too, which the board offers and the header does not name.
            EXPECT_EQ(offers, static_cast<unsigned>(FX2_OFFERS_CHANGE_PINS | FX2_OFFERS_DIRECTIONS |
                                                    FX2_OFFERS_STATE | BOARD_OFFERS_EEPROM));
        }
    }
    EXPECT_EQ(emulated.Requests(), (std::vector<SetupPacket>{Features(), Features(), Features()}));
}

}  // namespace
