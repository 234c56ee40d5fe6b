// The request record that the USB driver's vendor-request control takes as its input: the one
// statement of it and of the control's code, for the board code that fills it and the driver
// that reads it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/win_types.h"

// The driver's vendor-request control: device type 0x22, function 0x816, direct input, any access.
constexpr DWORD VendorRequestIoctl = CTL_CODE(0x22, 0x816, METHOD_IN_DIRECT, FILE_ANY_ACCESS);
static_assert(VendorRequestIoctl == 0x00222059);

// 10 bytes, little-endian. The two spare bytes are always zero so that no stack memory
// reaches the driver.
struct VendorRequestBlock {
    std::uint8_t direction = 0;    // 1: data stage from the board to the host
    std::uint8_t requestType = 0;  // 2: vendor request
    std::uint8_t recipient = 0;    // 0: the device
    std::uint8_t spare3 = 0;
    std::uint8_t request = 0;
    std::uint8_t spare5 = 0;  // aligns the 16-bit fields
    std::uint16_t value = 0;
    std::uint16_t index = 0;
};

// The 16-bit fields are stored as the machine stores them, so the block is only right on a
// little-endian machine; refuse to build anywhere else rather than send swapped bytes.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(VendorRequestBlock) == 10);
static_assert(offsetof(VendorRequestBlock, request) == 4);
static_assert(offsetof(VendorRequestBlock, value) == 6);
static_assert(offsetof(VendorRequestBlock, index) == 8);

constexpr std::uint8_t VENDOR_REQUEST_TYPE = 2;

// The setup packet's bmRequestType that a record's direction, type and recipient stand for:
// direction bit 7, type bits 6-5, recipient bits 4-0.
constexpr std::uint8_t SetupRequestType(const VendorRequestBlock& block) {
    return static_cast<std::uint8_t>((block.direction & 1) << 7 | (block.requestType & 3) << 5 |
                                     (block.recipient & 0x1f));
}

// The record as its caller handed it over, from a buffer of at least sizeof(VendorRequestBlock)
// bytes, each field read on its own: the caller wrote them one by one, and read whole the record
// came back through memory in a way that stalled the processor for longer than everything else
// on the request's path.
inline VendorRequestBlock ReadVendorRequestBlock(const void* input) {
    const auto* bytes = static_cast<const unsigned char*>(input);
    const auto field = [bytes](auto& into, std::size_t offset) {
        std::memcpy(&into, bytes + offset, sizeof into);
    };
    VendorRequestBlock block;
    field(block.direction, offsetof(VendorRequestBlock, direction));
    field(block.requestType, offsetof(VendorRequestBlock, requestType));
    field(block.recipient, offsetof(VendorRequestBlock, recipient));
    field(block.request, offsetof(VendorRequestBlock, request));
    field(block.value, offsetof(VendorRequestBlock, value));
    field(block.index, offsetof(VendorRequestBlock, index));
    return block;
}
