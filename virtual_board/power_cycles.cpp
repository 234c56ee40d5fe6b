#include "virtual_board/power_cycles.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

PowerCycles::PowerCycles() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PowerCycles::~PowerCycles() {
    if (wake_ >= 0) {
        close(wake_);
    }
}

void PowerCycles::Cut(unsigned number) {
    {
        const std::lock_guard lock(mutex_);
        waiting_.insert(number);
    }
    const std::uint64_t one = 1;
    static_cast<void>(write(wake_, &one, sizeof one));
}

std::set<unsigned> PowerCycles::Take() {
    std::uint64_t count = 0;
    static_cast<void>(read(wake_, &count, sizeof count));
    const std::lock_guard lock(mutex_);
    std::set<unsigned> taken;
    taken.swap(waiting_);
    return taken;
}
