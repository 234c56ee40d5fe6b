// Several boards at once in one process, each used from a thread of its own, and one board used
// from two threads (two requesters, or a monitor and a writer): every request arrives whole and
// answered, no board waits for another, and a close waits for the request under way, with the
// sanitizers watching (the tsan preset runs this too).
#include <fx2control.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/board.h"
#include "emulator/model/board_model.h"
#include "tests/support/board_options.h"
#include "tests/support/emulated_board.h"
#include "tests/support/library_board.h"
#include "tests/support/three_request_board.h"

namespace {

constexpr unsigned kBoards = 3;
constexpr unsigned kRounds = 50;

// Port A's pins tell the boards apart: 0x10 in the first socket, 0x20 in the second, ...
EmulatedBoardOptions BoardIn(unsigned hubPort) {
    return Board(static_cast<std::uint8_t>(0x10 * hubPort), hubPort);
}

TEST(LibraryThreads, EachBoardInAThreadOfItsOwn) {
    EmulatedBoardForTest emulated(BoardIn(1));
    for (unsigned port = 2; port <= kBoards; ++port) {
        emulated.PlugAnother(BoardIn(port));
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
    EmulatedBoardForTest emulated(BoardIn(1));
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
    EmulatedBoardForTest emulated(BoardIn(1));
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

// Runs the calling thread on the first processor this process may use, under policy: two
// threads made to share one processor take turns as the scheduler says, not as their speed does.
bool ShareOneProcessor(int policy) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return false;
    }
    std::size_t first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    const sched_param priority{};
    return pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0 &&
           pthread_setschedparam(pthread_self(), policy, &priority) == 0;
}

// Two threads flipping their own pin of one port through one board: on a three-request board
// the library reads and writes the port, and must hold the board from the read to the write, or
// one thread writes back a value read before the other's write and undoes it. Every write the
// board receives then changes exactly one pin.
//
// Left to themselves the two would hardly ever meet in that gap: the thread that lets go of the
// board takes it again within nanoseconds. So they share one processor, the first under the
// idle policy: the moment it lets the board go, the waking second thread runs before it, and
// the second pauses after each flip so that the first gets the board at all.
TEST(LibraryThreads, TwoThreadsChangingOnePortOfAThreeRequestBoardLoseNothing) {
    constexpr unsigned kFlips = 200;
    EmulatedBoardForTest emulated(ThreeRequestBoard(BoardIn(1)));
    fx2_board* board = nullptr;
    ASSERT_EQ(fx2_open(nullptr, &board), FX2_OK);
    ASSERT_EQ(fx2_set_mode(board, FX2_MODE_WORD_DEFAULT), FX2_OK);
    std::atomic<unsigned> failures{0};
    const auto flip = [&](unsigned line, int policy, std::chrono::microseconds pause) {
        failures += !ShareOneProcessor(policy);
        for (unsigned i = 0; i < kFlips; ++i) {
            failures += fx2_toggle_lines(board, &line, 1) != FX2_OK;
            std::this_thread::sleep_for(pause);
        }
    };
    std::thread first(flip, FX2_LINE(FX2_PORT_B, 0), SCHED_IDLE, std::chrono::microseconds(0));
    std::thread second(flip, FX2_LINE(FX2_PORT_B, 1), SCHED_OTHER, std::chrono::microseconds(200));
    first.join();
    second.join();
    fx2_close(board);
    EXPECT_EQ(failures.load(), 0u);
    unsigned latch = 0;
    unsigned undone = 0;
    for (const BoardEvent& event : emulated.Board().Events()) {
        if (event.kind == BoardEventKind::Request &&
            event.setup.request == BOARD_WRITE_PORT_REQUEST) {
            const unsigned changed = latch ^ event.setup.value;
            undone += changed != 0x01 && changed != 0x02;
            latch = event.setup.value;
        }
    }
    EXPECT_EQ(undone, 0u) << "writes that undid the other thread's change";
    EXPECT_EQ(emulated.Board().Ports().latches[FX2_PORT_B], 0x00);
}

}  // namespace

namespace {

// The board model, whose answers wait while the test holds them: a request is then under way on
// the board for as long as the test likes, with no clock involved.
class HeldBoard : public BoardModel {
public:
    struct Hold {
        std::promise<void> entered;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> holding{true};
    };

    HeldBoard(std::uint8_t pins, std::shared_ptr<Hold> hold)
        : BoardModel(pins), hold_(std::move(hold)) {}

    bool AnswersAtOnce() const override { return false; }
    BoardAnswer Answer(const SetupPacket& setup) override {
        if (hold_->holding.exchange(false)) {
            hold_->entered.set_value();
            hold_->released.wait();
        }
        return BoardModel::Answer(setup);
    }

private:
    std::shared_ptr<Hold> hold_;
};

// A board in the first socket whose first request is held until the test lets it go (also if
// the test ends first), and an ordinary one in the second.
struct OneBoardHeld {
    std::shared_ptr<HeldBoard::Hold> hold = std::make_shared<HeldBoard::Hold>();
    EmulatedBoardForTest emulated{Options(hold)};
    OneBoardHeld() { emulated.PlugAnother(Board(0x22, 2)); }
    ~OneBoardHeld() { LetGo(); }
    void LetGo() {
        if (!released) {
            released = true;
            hold->release.set_value();
        }
    }
    static EmulatedBoardOptions Options(std::shared_ptr<HeldBoard::Hold> hold) {
        EmulatedBoardOptions options = Board(0x11, 1);
        options.makeBehaviour = [hold](std::uint8_t pins) {
            return std::make_unique<HeldBoard>(pins, hold);
        };
        return options;
    }
    bool released = false;
};

constexpr auto kPatience = std::chrono::seconds(10);

// A held request outlasts the core's timeout of a second on a busy machine: for these tests
// the bound is well beyond the patience, so that only the test ends a hold.
class PatientTransfers {
public:
    PatientTransfers() : replaced_(core_replace_transfer_timeout_ms(60'000)) {}
    ~PatientTransfers() { core_replace_transfer_timeout_ms(replaced_); }
    PatientTransfers(const PatientTransfers&) = delete;
    PatientTransfers& operator=(const PatientTransfers&) = delete;

private:
    unsigned replaced_;
};

// While one board's request is under way on one thread, another board's go through on another.
TEST(LibraryThreads, TwoBoardsOnTwoThreadsNeverWaitForEachOther) {
    const PatientTransfers patient;
    OneBoardHeld boards;
    LibraryBoard held("0");
    LibraryBoard other("1");
    ASSERT_EQ(held.status, FX2_OK);
    ASSERT_EQ(other.status, FX2_OK);
    auto heldRead = std::async(std::launch::async, [&] {
        unsigned value = 0;
        return fx2_read_port(held.board, FX2_PORT_A, &value);
    });
    ASSERT_EQ(boards.hold->entered.get_future().wait_for(kPatience), std::future_status::ready);
    auto otherReads = std::async(std::launch::async, [&] {
        unsigned failures = 0;
        for (int i = 0; i < 20; ++i) {
            unsigned value = 0;
            failures += fx2_read_port(other.board, FX2_PORT_A, &value) != FX2_OK || value != 0x22;
        }
        return failures;
    });
    const bool otherDone = otherReads.wait_for(kPatience) == std::future_status::ready;
    boards.LetGo();
    EXPECT_TRUE(otherDone) << "the second board waited for the first";
    EXPECT_EQ(otherReads.get(), 0u);
    EXPECT_EQ(heldRead.get(), FX2_OK);
}

// A close waits for the request under way on the board, and the handle is stale once it
// returns: the request never meets a board closed under it.
TEST(LibraryThreads, ACloseWaitsForTheRequestUnderWay) {
    const PatientTransfers patient;
    OneBoardHeld boards;
    fx2_board* board = nullptr;
    ASSERT_EQ(fx2_open("0", &board), FX2_OK);
    auto read = std::async(std::launch::async, [&] {
        unsigned value = 0;
        const int code = fx2_read_port(board, FX2_PORT_A, &value);
        return code == FX2_OK ? static_cast<int>(value) : code;
    });
    ASSERT_EQ(boards.hold->entered.get_future().wait_for(kPatience), std::future_status::ready);
    auto close = std::async(std::launch::async, [&] { fx2_close(board); });
    // Only a close that did not wait could be done this early.
    EXPECT_EQ(close.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    boards.LetGo();
    EXPECT_EQ(read.get(), 0x11);
    close.get();
    unsigned value = 0;
    EXPECT_EQ(fx2_read_port(board, FX2_PORT_A, &value), FX2_ERROR_INVALID_ARGUMENT);
    EXPECT_THAT(fx2_last_reason(), ::testing::HasSubstr("the board is not open"));
}

}  // namespace
