/*
 * Blocks the two stop signals and receives them through a descriptor instead, so that a wait can
 * poll for them beside a deadline or another descriptor. The waits only poll and never read the
 * signal, so it stays pending and later waits report it again.
 */
#include "cli/stop_signals.h"

#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

StopSignals::StopSignals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    if (pthread_sigmask(SIG_BLOCK, &signals_, &previous_) == 0) {
        descriptor_ = signalfd(-1, &signals_, SFD_CLOEXEC | SFD_NONBLOCK);
    }
}

StopSignals::~StopSignals() {
    if (descriptor_ >= 0) {
        const timespec now{};
        // Has to empty the queue before the old mask returns, or a pending SIGINT would be
        // delivered then.
        while (sigtimedwait(&signals_, nullptr, &now) > 0) {
        }
        close(descriptor_);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool StopSignals::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    pollfd ready{descriptor_, POLLIN, 0};
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
            deadline - std::chrono::steady_clock::now());
        // A deadline already past becomes a zero timeout, which still polls once and so notices a
        // waiting signal.
        const auto wait = std::max(left, std::chrono::nanoseconds(0));
        const timespec timeout{static_cast<time_t>(wait.count() / 1'000'000'000),
                               static_cast<long>(wait.count() % 1'000'000'000)};
        const int result = ppoll(&ready, 1, &timeout, nullptr);
        if (result > 0) {
            return true;
        }
        if (result == 0 || errno != EINTR) {
            return false;
        }
    }
}

bool StopSignals::WaitReadable(int descriptor) {
    pollfd ready[] = {{descriptor_, POLLIN, 0}, {descriptor, POLLIN, 0}};
    while (true) {
        const int result = ppoll(ready, 2, nullptr, nullptr);
        // The stop signal wins when both are ready.
        if (result > 0 || errno != EINTR) {
            return (ready[0].revents & POLLIN) != 0;
        }
    }
}
