// SIGINT and SIGTERM as a request to stop, for a command that runs until told (watch, mon): while
// this lives they are held for the calling thread, so that they never cut a request short, and
// taken as they come between requests. Make it before the board is opened, so that the threads
// libusb starts hold them too and the signals reach this thread.
#pragma once

#include <signal.h>

#include <chrono>

class StopSignals {
public:
    StopSignals();
    // Drops signals that came too late to be taken, then lets them through again.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool Ready() const { return descriptor_ >= 0; }
    // Sleeps until the deadline; true as soon as a stop signal arrives (or has arrived).
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    // Sleeps until descriptor is readable; true as soon as a stop signal arrives (or has
    // arrived), false once it is readable (or cannot be waited on).
    bool WaitReadable(int descriptor);

private:
    sigset_t signals_{};
    sigset_t previous_{};
    int descriptor_ = -1;
};
