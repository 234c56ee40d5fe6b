// Several boards at once in one process, each used from a thread of its own, and one board used
// from two threads (two requesters, or a monitor and a writer): every request arrives whole and
// answered, with the sanitizers watching (the
// tsan preset runs this too).
#include <fx2control.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// The monitor reading port B on one thread while another flips B0 through the same board, each
// flip waiting for the edge of the one before: every edge arrives, in turn.
TEST(LibraryThreads, AMonitorSeesTheEdgesAnotherThreadMakes) {
    constexpr unsigned kFlips = 20;
    constexpr unsigned B0 = FX2_LINE(FX2_PORT_B, 0);
    EmulatedBoardForTest emulated(Board(1));
    fx2_board* board = nullptr;
    ASSERT_EQ(fx2_open(nullptr, &board), FX2_OK);
    ASSERT_EQ(fx2_set_mode(board, FX2_MODE_WORD_DEFAULT), FX2_OK);
    fx2_monitor* monitor = nullptr;
    ASSERT_EQ(fx2_monitor_start(board, &B0, 1, FX2_EDGES_BOTH, 0, 0, &monitor), FX2_OK);
    std::atomic<unsigned> seen{0};
    std::atomic<unsigned> failures{0};
    std::thread flipping([&] {
        for (unsigned flip = 0; flip < kFlips; ++flip) {
            if (fx2_toggle_lines(board, &B0, 1) != FX2_OK) {
                ++failures;
                return;
            }
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (seen.load() <= flip && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::yield();
            }
        }
    });
    for (unsigned edge = 0; edge < kFlips; ++edge) {
        fx2_edge next{};
        if (fx2_monitor_read(monitor, &next, 10'000) != 1 ||
            next.kind != (edge % 2 == 0 ? FX2_EDGE_RISING : FX2_EDGE_FALLING)) {
            ++failures;
            break;
        }
        ++seen;
    }
    flipping.join();
    fx2_monitor_stop(monitor);
    fx2_close(board);
    EXPECT_EQ(failures.load(), 0u);
    EXPECT_EQ(seen.load(), kFlips);
}

}  // namespace
