// Boards whose power went (an EEPROM's scheduled power loss) and that the session powers up again:
// the board's thread says so here, the session's loop wakes, waits until the board is off the bus
// and plugs it in again, freshly powered, as a board whose supply comes back.
#pragma once

#include <mutex>
#include <set>

class PowerCycles {
public:
    PowerCycles();
    ~PowerCycles();
    PowerCycles(const PowerCycles&) = delete;
    PowerCycles& operator=(const PowerCycles&) = delete;

    // From any thread: board number's power went.
    void Cut(unsigned number);
    // Readable while a board waits to be powered up again; -1 if none could be made.
    int Fd() const { return wake_; }
    // The boards waiting, and the wake-up taken.
    std::set<unsigned> Take();

private:
    std::mutex mutex_;
    std::set<unsigned> waiting_;
    int wake_ = -1;
};
