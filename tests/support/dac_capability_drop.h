// Makes root behave like an ordinary user towards file modes, for the calling thread only: the
// way to see "permission denied" on a device node when tests run as root.
#pragma once

#include <cstdint>

class ScopedDacCapabilityDrop {
public:
    // Removes CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH from the thread's effective set.
    ScopedDacCapabilityDrop();
    // Gives them back.
    ~ScopedDacCapabilityDrop();
    ScopedDacCapabilityDrop(const ScopedDacCapabilityDrop&) = delete;
    ScopedDacCapabilityDrop& operator=(const ScopedDacCapabilityDrop&) = delete;

    bool Dropped() const { return dropped_; }

private:
    std::uint32_t savedEffective_ = 0;
    bool dropped_ = false;
};
