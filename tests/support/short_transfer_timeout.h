// Bounds the core's requests by a short time while it lives, so that a test of a board that
// never answers waits milliseconds instead of the program's second. It applies to the boards
// opened meanwhile.
#pragma once

#include "core/board.h"

class ShortTransferTimeout {
public:
    static constexpr unsigned kMilliseconds = 50;

    ShortTransferTimeout() : replaced_(core_replace_transfer_timeout_ms(kMilliseconds)) {}
    ~ShortTransferTimeout() { core_replace_transfer_timeout_ms(replaced_); }
    ShortTransferTimeout(const ShortTransferTimeout&) = delete;
    ShortTransferTimeout& operator=(const ShortTransferTimeout&) = delete;

private:
    unsigned replaced_;
};
