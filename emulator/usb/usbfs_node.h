// What usbfs answers on a device node about the device itself, whatever the device does: read()
// of its descriptors, and the ioctls that ask what the node offers and how the device is
// connected. The boards' nodes and the root hub's answer them alike, as the kernel's do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct _UMockdevIoctlClient;

struct UsbfsNodeFacts {
    // The device descriptor, then the configuration's: what read() returns, from the start.
    std::vector<std::uint8_t> descriptors;
    unsigned busNumber = 1;
    unsigned address = 0;
    std::vector<std::uint8_t> ports;  // from the root hub down: {1} for 1-1; none for a root hub
};

// The usbfs capabilities a node offers: the kernel's for a high-speed host controller, but the
// mapping of URB buffers (mmap), which a node in a testbed cannot give.
std::uint32_t UsbfsCapabilities();

// What read() returns from offset into a buffer of count bytes; nothing past the end.
std::span<const std::uint8_t> DescriptorsAt(const UsbfsNodeFacts& facts, std::size_t offset,
                                            std::size_t count);

// Answers GET_CAPABILITIES, CONNECTINFO, GET_SPEED and CONNINFO_EX: true with the ioctl's
// result, or the errno it fails with (0 for none); false for any other request.
bool AnswerAboutTheDevice(_UMockdevIoctlClient* client, const UsbfsNodeFacts& facts, long& result,
                          int& error);

// Completes a read() the client made with these bytes.
void CompleteRead(_UMockdevIoctlClient* client, std::span<const std::uint8_t> bytes);
