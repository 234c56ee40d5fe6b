// What a recorded I/O control asked of the board, in the terms a test expects it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "board/vendor_request_block.h"
#include "tests/support/scripted_device.h"

struct SentRequest {
    std::uint8_t request;
    std::uint16_t value;
    std::uint16_t index;
    friend bool operator==(const SentRequest&, const SentRequest&) = default;
};

inline void PrintTo(const SentRequest& sent, std::ostream* out) {
    *out << "{request " << int{sent.request} << ", value " << sent.value << ", index " << sent.index
         << "}";
}

// The request record as it was handed over; bytes it lacked read as zero.
inline VendorRequestBlock RecordedBlock(const RecordedRequest& recorded) {
    VendorRequestBlock block;
    std::memcpy(&block, recorded.input.data(), std::min(sizeof block, recorded.input.size()));
    return block;
}

inline SentRequest SentBy(const RecordedRequest& recorded) {
    const VendorRequestBlock block = RecordedBlock(recorded);
    return {block.request, block.value, block.index};
}
