// The monitor through the C API on an emulated board whose pins change by read count: edges in
// order with their kinds and times, a round in one request where the board allows it, the
// levels it started from, debouncing, its descriptor, and how it ends.
#include <fx2control.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <time.h>

#include <memory>
#include <utility>
#include <vector>

#include "tests/support/emulated_board.h"
#include "tests/support/library_board.h"
#include "tests/support/pins_by_read.h"
#include "tests/support/three_request_board.h"
#include "tests/support/wire_requests.h"

namespace {

using ::testing::HasSubstr;
using Step = PinScript::Step;

constexpr unsigned A0 = FX2_LINE(FX2_PORT_A, 0);
constexpr unsigned A3 = FX2_LINE(FX2_PORT_A, 3);
constexpr unsigned B0 = FX2_LINE(FX2_PORT_B, 0);
constexpr std::uint64_t kMs = 1'000'000;
// Long enough for any machine to read the board a few times; a wait that ends by it is a fault.
constexpr int kPatienceMs = 10'000;

std::uint64_t MonotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

using Opened = LibraryBoard;

struct Monitor {
    fx2_monitor* monitor = nullptr;
    int status = FX2_OK;
    Monitor(fx2_board* board, std::vector<unsigned> lines, int edges, std::uint64_t interval,
            std::uint64_t debounce = 0)
        : status(fx2_monitor_start(board, lines.data(), lines.size(), edges, interval, debounce,
                                   &monitor)) {}
    ~Monitor() { fx2_monitor_stop(monitor); }
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    fx2_edge Next() {
        fx2_edge edge{};
        EXPECT_EQ(fx2_monitor_read(monitor, &edge, kPatienceMs), 1) << fx2_last_reason();
        return edge;
    }
};

using Seen = std::pair<unsigned, int>;  // line, kind

TEST(LibraryMonitor, EdgesComeInTheOrderOfTheLinesWithTheirKindsAndTimes) {
    const struct {
        int edges;
        std::vector<Seen> seen;
    } cases[] = {
        {FX2_EDGES_BOTH,
         {{A3, FX2_EDGE_RISING},
          {A0, FX2_EDGE_RISING},
          {A3, FX2_EDGE_FALLING},
          {A0, FX2_EDGE_FALLING}}},
        {FX2_EDGE_RISING, {{A3, FX2_EDGE_RISING}, {A0, FX2_EDGE_RISING}}},
        {FX2_EDGE_FALLING, {{A3, FX2_EDGE_FALLING}, {A0, FX2_EDGE_FALLING}}},
    };
    for (const auto& c : cases) {
        // Read 1 starts the monitor; A3 rises at read 2, A0 at read 3, both fall at read 4.
        const auto script = std::make_shared<PinScript>(
            std::vector<Step>{{0x00, 1}, {0x08, 1}, {0x09, 1}, {0x00, 1}, {0x00, 0}});
        EmulatedBoardForTest emulated(BoardWithPinScript(script));
        const Opened opened;
        ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
        const std::uint64_t started = MonotonicNow();
        Monitor monitor(opened.board, {A3, A0}, c.edges, kMs);
        ASSERT_EQ(monitor.status, FX2_OK) << fx2_last_reason();
        std::uint64_t previous = started;
        for (const Seen& expected : c.seen) {
            const fx2_edge edge = monitor.Next();
            EXPECT_EQ(Seen(edge.line, edge.kind), expected) << c.edges;
            EXPECT_EQ(edge.index, edge.line == A3 ? 0u : 1u);
            EXPECT_GE(edge.monotonic_ns, previous);
            EXPECT_LE(edge.monotonic_ns, MonotonicNow());
            EXPECT_GT(edge.realtime_ns, edge.monotonic_ns);  // since 1970, not since boot
            previous = edge.monotonic_ns;
        }
        // One read of port A a round, nothing else.
        for (const SetupPacket& sent : emulated.Requests()) {
            EXPECT_EQ(sent, Read(0));
        }
    }
}

// A round is one request: the read of the one port, or the board's state where the board
// offers it; a three-request board has each port read in the order the lines name them.
TEST(LibraryMonitor, EachRoundIsOneRequestWhereTheBoardAllowsIt) {
    const std::vector<unsigned> onePort = {A3, A0};
    const std::vector<unsigned> twoPorts = {B0, A3, FX2_LINE(FX2_PORT_B, 5)};
    const struct {
        bool threeRequests;
        const std::vector<unsigned>& lines;
        std::vector<SetupPacket> asked;  // once, before the first round
        std::vector<SetupPacket> round;
    } cases[] = {
        {false, twoPorts, {Features()}, {ReadState()}},
        {true, twoPorts, {Features()}, {Read(1), Read(0)}},
        {false, onePort, {}, {Read(0)}},
    };
    for (const auto& c : cases) {
        EmulatedBoardOptions options;
        options.portAPins = 0x08;
        EmulatedBoardForTest emulated(c.threeRequests ? ThreeRequestBoard(options) : options);
        const Opened opened;
        ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
        Monitor monitor(opened.board, c.lines, FX2_EDGES_BOTH, 0);
        ASSERT_EQ(monitor.status, FX2_OK) << fx2_last_reason();
        // No wait: each call makes the one round that is due, which finds nothing.
        fx2_edge edge{};
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(fx2_monitor_read(monitor.monitor, &edge, 0), 0);
        }
        std::vector<SetupPacket> expected = c.asked;
        for (int i = 0; i < 4; ++i) {
            expected.insert(expected.end(), c.round.begin(), c.round.end());
        }
        EXPECT_EQ(emulated.Requests(), expected) << c.threeRequests << c.lines.size();
        // A3 was high from the start (B0 and B5 are inputs of the board just powered up: 1s).
        std::vector<unsigned> levels(c.lines.size(), 9);
        ASSERT_EQ(fx2_monitor_start_levels(monitor.monitor, levels.data(), levels.size()), FX2_OK);
        const std::vector<unsigned> started =
            c.lines.size() == 2 ? std::vector<unsigned>{1, 0} : std::vector<unsigned>{1, 1, 1};
        EXPECT_EQ(levels, started);
    }
}

// A bounce of one read is shorter than any debounce period and is dropped; a level held until
// the edge has come is kept, with the time it was first seen.
TEST(LibraryMonitor, DebounceDropsABounceShorterThanThePeriodAndKeepsALongerOne) {
    const struct {
        std::uint64_t debounce;
        std::vector<int> kinds;
    } cases[] = {
        {0, {FX2_EDGE_RISING, FX2_EDGE_FALLING, FX2_EDGE_RISING, FX2_EDGE_FALLING}},
        {5 * kMs, {FX2_EDGE_RISING, FX2_EDGE_FALLING}},
    };
    for (const auto& c : cases) {
        // Read 1 starts; read 2 bounces; the level held from read 6 is released by the test.
        const auto script = std::make_shared<PinScript>(
            std::vector<Step>{{0x00, 1}, {0x01, 1}, {0x00, 3}, {0x01, 0}, {0x00, 1}});
        EmulatedBoardForTest emulated(BoardWithPinScript(script));
        const Opened opened;
        ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
        Monitor monitor(opened.board, {A0}, FX2_EDGES_BOTH, kMs, c.debounce);
        ASSERT_EQ(monitor.status, FX2_OK) << fx2_last_reason();
        std::vector<int> kinds;
        for (std::size_t i = 0; i < c.kinds.size(); ++i) {
            const fx2_edge edge = monitor.Next();
            const std::uint64_t returned = MonotonicNow();
            kinds.push_back(edge.kind);
            // Counted only once held for the period, with the time it was first seen.
            EXPECT_GE(returned - edge.monotonic_ns, c.debounce);
            const bool holdSeen =
                script->holdStartedNs != 0 && edge.monotonic_ns >= script->holdStartedNs;
            if (edge.kind == FX2_EDGE_RISING && holdSeen) {
                script->Release();
            }
            if (c.debounce != 0) {
                // Not the bounce: the first rising edge is the held level's.
                EXPECT_TRUE(holdSeen) << i;
            }
        }
        EXPECT_EQ(kinds, c.kinds) << c.debounce;
    }
}

TEST(LibraryMonitor, ItsDescriptorIsReadableWhileAReadIsDue) {
    EmulatedBoardForTest emulated;
    const Opened opened;
    ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
    const auto readable = [](const Monitor& monitor) {
        pollfd due{fx2_monitor_fd(monitor.monitor), POLLIN, 0};
        return poll(&due, 1, 0) == 1;
    };
    fx2_edge edge{};
    {
        Monitor soon(opened.board, {A0}, FX2_EDGES_BOTH, 0);
        EXPECT_TRUE(readable(soon));
        EXPECT_EQ(fx2_monitor_read(soon.monitor, &edge, 0), 0);
        EXPECT_TRUE(readable(soon));
        // Always due, and no edge: the rounds go on until the timeout, which still ends it.
        const std::size_t started = emulated.Requests().size();
        EXPECT_EQ(fx2_monitor_read(soon.monitor, &edge, 30), 0);
        EXPECT_GT(emulated.Requests().size(), started + 1);
    }
    const std::size_t before = emulated.Requests().size();
    Monitor later(opened.board, {A0}, FX2_EDGES_BOTH, 3600'000 * kMs);
    EXPECT_FALSE(readable(later));
    // Not due: no read, and no wait either.
    EXPECT_EQ(fx2_monitor_read(later.monitor, &edge, 0), 0);
    const std::uint64_t start = MonotonicNow();
    EXPECT_EQ(fx2_monitor_read(later.monitor, &edge, 30), 0);
    EXPECT_GE(MonotonicNow() - start, 30 * kMs);
    EXPECT_EQ(emulated.Requests().size(), before + 1);  // the read at its start
    EXPECT_EQ(fx2_monitor_fd(nullptr), -1);
}

// Two edges found by one round: the second waits to be taken, and the descriptor says so until
// it is, though the next round is not due.
TEST(LibraryMonitor, ItsDescriptorIsReadableWhileAnEdgeWaits) {
    constexpr std::uint64_t kInterval = 200 * kMs;
    const auto script =
        std::make_shared<PinScript>(std::vector<Step>{{0x00, 1}, {0x09, 0}, {0x09, 0}});
    EmulatedBoardForTest emulated(BoardWithPinScript(script));
    const Opened opened;
    ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
    Monitor monitor(opened.board, {A3, A0}, FX2_EDGES_BOTH, kInterval);
    ASSERT_EQ(monitor.status, FX2_OK) << fx2_last_reason();
    pollfd due{fx2_monitor_fd(monitor.monitor), POLLIN, 0};
    EXPECT_EQ(monitor.Next().line, A3);
    const std::uint64_t found = MonotonicNow();
    EXPECT_EQ(poll(&due, 1, 0), 1);
    fx2_edge edge{};
    EXPECT_EQ(fx2_monitor_read(monitor.monitor, &edge, 0), 1);
    EXPECT_EQ(edge.line, A0);
    // Taken, and the next round still an interval away (unless the machine was slower).
    if (MonotonicNow() - found < kInterval / 2) {
        EXPECT_EQ(poll(&due, 1, 0), 0);
    }
}

TEST(LibraryMonitor, AFailedReadSpendsIt) {
    EmulatedBoardOptions options;
    options.faults.unplugAfter = 3;
    EmulatedBoardForTest emulated(options);
    const Opened opened;
    ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
    Monitor monitor(opened.board, {A0}, FX2_EDGES_BOTH, 0);
    ASSERT_EQ(monitor.status, FX2_OK);
    fx2_edge edge{};
    EXPECT_EQ(fx2_monitor_read(monitor.monitor, &edge, kPatienceMs), FX2_ERROR_GONE);
    const std::string reason = fx2_last_reason();
    EXPECT_THAT(reason, HasSubstr("is gone"));
    EXPECT_EQ(fx2_monitor_read(monitor.monitor, &edge, kPatienceMs), FX2_ERROR_GONE);
    EXPECT_EQ(fx2_last_reason(), reason);
    EXPECT_EQ(emulated.Requests().size(), 3u);  // the fourth never reached it
}

TEST(LibraryMonitor, ClosingTheBoardEndsIt) {
    EmulatedBoardForTest emulated;
    fx2_board* board = nullptr;
    ASSERT_EQ(fx2_open(nullptr, &board), FX2_OK);
    Monitor monitor(board, {A0}, FX2_EDGES_BOTH, 0);
    ASSERT_EQ(monitor.status, FX2_OK);
    fx2_close(board);
    fx2_edge edge{};
    EXPECT_EQ(fx2_monitor_read(monitor.monitor, &edge, kPatienceMs), FX2_ERROR_INVALID_ARGUMENT);
    EXPECT_THAT(fx2_last_reason(), HasSubstr("reading port A: the board is not open"));
}

}  // namespace

namespace {

// A monitor stopped is no monitor any more, whatever memory now stands where it was: a call
// on it is refused and a second stop does nothing, even with a newer monitor started since.
TEST(LibraryMonitor, AStoppedMonitorIsRefusedAndNeverTakenForANewerOne) {
    EmulatedBoardForTest emulated;
    const Opened opened;
    ASSERT_EQ(opened.status, FX2_OK) << fx2_last_reason();
    fx2_monitor* stopped = nullptr;
    ASSERT_EQ(fx2_monitor_start(opened.board, &A0, 1, FX2_EDGES_BOTH, 0, 0, &stopped), FX2_OK);
    fx2_monitor_stop(stopped);
    Monitor newer(opened.board, {A0}, FX2_EDGES_BOTH, 10 * kMs);
    ASSERT_EQ(newer.status, FX2_OK);
    const int newerTimer = fx2_monitor_fd(newer.monitor);
    fx2_edge edge{};
    EXPECT_EQ(fx2_monitor_read(stopped, &edge, 0), FX2_ERROR_INVALID_ARGUMENT);
    EXPECT_THAT(fx2_last_reason(), HasSubstr("is stopped"));
    EXPECT_EQ(fx2_monitor_fd(stopped), -1);
    unsigned level = 9;
    EXPECT_EQ(fx2_monitor_start_levels(stopped, &level, 1), FX2_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(fx2_monitor_start_levels(newer.monitor, &level, 2), FX2_ERROR_INVALID_ARGUMENT);
    EXPECT_THAT(fx2_last_reason(), HasSubstr("a count of 2 for a monitor of 1 line(s)"));
    EXPECT_EQ(level, 9u);
    fx2_monitor_stop(stopped);
    EXPECT_EQ(fx2_monitor_read(reinterpret_cast<fx2_monitor*>(0x1230), &edge, 0),
              FX2_ERROR_INVALID_ARGUMENT);
    fx2_monitor_stop(reinterpret_cast<fx2_monitor*>(0x1230));
    // The newer one is untouched, its descriptor still its own.
    EXPECT_EQ(fx2_monitor_fd(newer.monitor), newerTimer);
    EXPECT_EQ(fx2_monitor_read(newer.monitor, &edge, 0), 0);
}

}  // namespace
