// Several boards at once in one process, each used from a thread of its own, and one board used
// from two threads: every request arrives whole and answered, with the sanitizers watching (the
// tsan preset runs this too).
#include <fx2control.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/emulated_board.h"

namespace {

constexpr unsigned kBoards = 3;
constexpr unsigned kRounds = 50;

EmulatedBoardOptions Board(unsigned hubPort) {
    EmulatedBoardOptions options;
    options.portAPins = static_cast<std::uint8_t>(0x10 * hubPort);
    options.hubPort = hubPort;
    return options;
}

TEST(LibraryThreads, EachBoardInAThreadOfItsOwn) {
    EmulatedBoardForTest emulated(Board(1));
    for (unsigned port = 2; port <= kBoards; ++port) {
        emulated.PlugAnother(Board(port));
    }
    std::atomic<unsigned> failures{0};
    std::vector<std::thread> threads;
    for (unsigned index = 0; index < kBoards; ++index) {
        threads.emplace_back([index, &failures] {
            fx2_board* board = nullptr;
            // Opened at the same time as the others: each thread's choice is its own.
            if (fx2_open(std::to_string(index).c_str(), &board) != FX2_OK) {
                ++failures;
                return;
            }
            const unsigned pins = 0x10 * (index + 1);
            for (unsigned round = 0; round < kRounds; ++round) {
                unsigned value = 0;
                const unsigned latch = (round + index) & 0xFF;
                if (fx2_set_mode(board, FX2_MODE_WORD_DEFAULT) != FX2_OK ||
                    fx2_write_port(board, FX2_PORT_B, latch) != FX2_OK ||
                    fx2_read_port(board, FX2_PORT_A, &value) != FX2_OK || value != pins ||
                    fx2_read_port(board, FX2_PORT_B, &value) != FX2_OK || value != latch) {
                    ++failures;
                }
            }
            fx2_close(board);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0u);
    EXPECT_EQ(emulated.Requests().size(), 4u * kRounds);
}

TEST(LibraryThreads, OneBoardFromTwoThreadsTakesTheirRequestsInTurns) {
    EmulatedBoardForTest emulated(Board(1));
    fx2_board* board = nullptr;
    ASSERT_EQ(fx2_open(nullptr, &board), FX2_OK);
    std::atomic<unsigned> failures{0};
    const auto readPortA = [&] {
        for (unsigned round = 0; round < kRounds; ++round) {
            unsigned value = 0;
            if (fx2_read_port(board, FX2_PORT_A, &value) != FX2_OK || value != 0x10) {
                ++failures;
            }
        }
    };
    std::thread first(readPortA);
    std::thread second(readPortA);
    first.join();
    second.join();
    fx2_close(board);
    EXPECT_EQ(failures.load(), 0u);
    EXPECT_EQ(emulated.Requests().size(), 2u * kRounds);
}

}  // namespace
