// Edges on lines, found by reading their ports on a beat. No thread of the library's own: the
// ports are read while the caller waits in fx2_monitor_read, and a timerfd armed for the next
// round lets the caller wait for it beside its own descriptors.
#include <poll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "board_access.h"
#include "lines.h"

namespace {

using fx2lib::CallReasons;

std::uint64_t Now(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

timespec Timespec(std::uint64_t ns) {
    return {static_cast<time_t>(ns / 1'000'000'000u), static_cast<long>(ns % 1'000'000'000u)};
}

std::uint64_t SaturatingSum(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

// When one read returned, on both clocks.
struct Moment {
    std::uint64_t monotonic = 0;
    std::uint64_t realtime = 0;
};

Moment MomentNow() { return {Now(CLOCK_MONOTONIC), Now(CLOCK_REALTIME)}; }

}  // namespace

struct fx2_monitor {
    struct Watched {
        unsigned line = 0;
        std::size_t index = 0;
        unsigned level = 0;    // the level that counts
        bool pending = false;  // another level seen, not yet held for the debounce time
        Moment pendingSince;
    };
    struct PortRead {
        unsigned value = 0;
        Moment returned;
    };

    fx2_board* board = nullptr;
    std::vector<Watched> lines;
    std::vector<unsigned> ports;
    int edges = 0;
    std::uint64_t interval = 0;
    std::uint64_t debounce = 0;
    // Readable from the time the next round is due (CLOCK_MONOTONIC, absolute) until it is
    // armed again for a later one: it is never read.
    int timer = -1;
    std::uint64_t nextDue = 0;
    std::deque<fx2_edge> ready;
    // The code and the reason of the read that ended it; 0 while it lasts.
    int spent = 0;
    std::string spentReason;

    fx2_monitor() = default;
    fx2_monitor(const fx2_monitor&) = delete;
    fx2_monitor& operator=(const fx2_monitor&) = delete;
    ~fx2_monitor() {
        if (timer >= 0) {
            close(timer);
        }
    }

    // One read of each port, each stamped when it returned.
    int ReadPorts(CallReasons& reasons, PortRead (&reads)[FX2_PORT_COUNT]) {
        return fx2lib::ReadPorts(reasons, board, ports, [&](unsigned port, unsigned value) {
            reads[port] = {value, MomentNow()};
        });
    }

    void Count(Watched& watched, unsigned level, const Moment& seen) {
        watched.level = level;
        watched.pending = false;
        const int kind = level != 0 ? FX2_EDGE_RISING : FX2_EDGE_FALLING;
        if ((edges & kind) != 0) {
            ready.push_back({watched.line, watched.index, kind, seen.monotonic, seen.realtime});
        }
    }

    // A round: the ports read, and each line's new level counted or kept waiting.
    int Round(CallReasons& reasons) {
        PortRead reads[FX2_PORT_COUNT];
        if (const int failed = ReadPorts(reasons, reads); failed != FX2_OK) {
            return failed;
        }
        for (Watched& watched : lines) {
            const PortRead& read = reads[fx2lib::PortOfLine(watched.line)];
            const unsigned level = fx2lib::LevelOfLine(watched.line, read.value);
            if (level == watched.level) {
                watched.pending = false;
            } else if (debounce == 0) {
                Count(watched, level, read.returned);
            } else if (!watched.pending) {
                watched.pending = true;
                watched.pendingSince = read.returned;
            } else if (read.returned.monotonic - watched.pendingSince.monotonic >= debounce) {
                Count(watched, level, watched.pendingSince);
            }
        }
        return FX2_OK;
    }

    // The beat: the next round one interval after the last was due, or at once when that has
    // passed already. The timer is armed only for a time to come; one due already has expired.
    void ScheduleNext() {
        const std::uint64_t now = Now(CLOCK_MONOTONIC);
        nextDue = std::max(SaturatingSum(nextDue, interval), now);
        if (nextDue > now) {
            const itimerspec at{{0, 0}, Timespec(nextDue)};
            timerfd_settime(timer, TFD_TIMER_ABSTIME, &at, nullptr);
        }
    }

    int Spend(int code) {
        spent = code;
        spentReason = fx2lib::LastReason();
        return code;
    }

    int Read(CallReasons& reasons, fx2_edge& edge, int timeoutMs) {
        if (spent != 0) {
            return reasons.Fail(spent, spentReason);
        }
        const std::uint64_t deadline =
            timeoutMs < 0 ? std::numeric_limits<std::uint64_t>::max()
                          : SaturatingSum(Now(CLOCK_MONOTONIC),
                                          static_cast<std::uint64_t>(timeoutMs) * 1'000'000u);
        while (ready.empty()) {
            const std::uint64_t now = Now(CLOCK_MONOTONIC);
            if (now >= nextDue) {
                if (const int failed = Round(reasons); failed != FX2_OK) {
                    return Spend(failed);
                }
                ScheduleNext();
                // Checked after each round too: with rounds always due (an interval of 0, or a
                // board slower than the interval) the wait below is never reached.
                if (ready.empty() && Now(CLOCK_MONOTONIC) >= deadline) {
                    return 0;
                }
                continue;
            }
            if (now >= deadline) {
                return 0;
            }
            // The timer wakes the wait when the round is due.
            pollfd due{timer, POLLIN, 0};
            const timespec left = Timespec(deadline - now);
            if (ppoll(&due, 1, timeoutMs < 0 ? nullptr : &left, nullptr) < 0 && errno == EINTR) {
                return 0;
            }
        }
        edge = ready.front();
        ready.pop_front();
        return 1;
    }
};

extern "C" int fx2_monitor_start(fx2_board* board, const unsigned int* lines, size_t count,
                                 int edges, uint64_t interval_ns, uint64_t debounce_ns,
                                 fx2_monitor** monitor) {
    CallReasons reasons;
    if (monitor == nullptr) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                            "fx2_monitor_start got NULL for the monitor");
    }
    *monitor = nullptr;
    if (const int bad = fx2lib::CheckLines(reasons, "fx2_monitor_start", lines, count, true);
        bad != FX2_OK) {
        return bad;
    }
    if (edges < FX2_EDGE_RISING || edges > FX2_EDGES_BOTH) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                            "fx2_monitor_start got edges " + std::to_string(edges) +
                                ": FX2_EDGE_RISING, FX2_EDGE_FALLING or FX2_EDGES_BOTH");
    }
    auto started = std::unique_ptr<fx2_monitor>(new (std::nothrow) fx2_monitor);
    if (!started) {
        return reasons.Fail(FX2_ERROR_NO_RESOURCES, "out of memory for a monitor");
    }
    started->board = board;
    for (std::size_t i = 0; i < count; ++i) {
        fx2_monitor::Watched watched;
        watched.line = lines[i];
        watched.index = i;
        started->lines.push_back(watched);
    }
    started->ports = fx2lib::PortsOfLines(lines, count);
    started->edges = edges;
    started->interval = interval_ns;
    started->debounce = debounce_ns;
    started->timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    // Armed for a moment long past: readable, the first round being due at once.
    const itimerspec past{{0, 0}, {0, 1}};
    if (started->timer < 0 ||
        timerfd_settime(started->timer, TFD_TIMER_ABSTIME, &past, nullptr) != 0) {
        const int why = errno;
        return reasons.Fail(
            why == EMFILE || why == ENFILE || why == ENOMEM ? FX2_ERROR_NO_RESOURCES : FX2_ERROR_IO,
            std::string("cannot make the monitor's timer: ") + std::strerror(why));
    }
    // The levels at the start: the lines count them as they are, without an edge.
    started->nextDue = Now(CLOCK_MONOTONIC);
    fx2_monitor::PortRead reads[FX2_PORT_COUNT];
    if (const int failed = started->ReadPorts(reasons, reads); failed != FX2_OK) {
        return failed;
    }
    for (fx2_monitor::Watched& watched : started->lines) {
        watched.level =
            fx2lib::LevelOfLine(watched.line, reads[fx2lib::PortOfLine(watched.line)].value);
    }
    started->ScheduleNext();
    *monitor = started.release();
    return FX2_OK;
}

extern "C" int fx2_monitor_read(fx2_monitor* monitor, struct fx2_edge* edge, int timeout_ms) {
    CallReasons reasons;
    if (monitor == nullptr || edge == nullptr) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                            "fx2_monitor_read got NULL for the monitor or the edge");
    }
    return monitor->Read(reasons, *edge, timeout_ms);
}

extern "C" int fx2_monitor_fd(const fx2_monitor* monitor) {
    return monitor != nullptr ? monitor->timer : -1;
}

extern "C" void fx2_monitor_stop(fx2_monitor* monitor) { delete monitor; }
