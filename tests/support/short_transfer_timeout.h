// Bounds the driver's requests by a short time while it lives, so that a test of a board that
// never answers waits milliseconds instead of the program's second. It applies to the boards
// opened meanwhile.
#pragma once

#include "driver/ezusb_driver.h"

class ShortTransferTimeout {
public:
    static constexpr unsigned kMilliseconds = 50;

    ShortTransferTimeout() : replaced_(ReplaceEzusbTransferTimeoutMs(kMilliseconds)) {}
    ~ShortTransferTimeout() { ReplaceEzusbTransferTimeoutMs(replaced_); }
    ShortTransferTimeout(const ShortTransferTimeout&) = delete;
    ShortTransferTimeout& operator=(const ShortTransferTimeout&) = delete;

private:
    unsigned replaced_;
};
