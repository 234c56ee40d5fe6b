// A board on a bus, as the person at the launcher's terminal handles it, whichever USB end
// serves it (the umockdev testbed, the kernel's gadgetfs).
#pragma once

#include <cstdint>

class PluggableBoard {
public:
    virtual ~PluggableBoard() = default;

    // What the outside world puts on port A's pins from now on.
    virtual void SetPortAPins(std::uint8_t pins) = 0;
    // Like pulling the cable: requests in flight fail and the device disappears.
    virtual void Unplug() = 0;
    // Plugged in again, freshly powered: latches and mode word as at power-up, port A's pins as
    // the outside world set them.
    virtual void Replug() = 0;
    virtual bool Plugged() const = 0;
};
