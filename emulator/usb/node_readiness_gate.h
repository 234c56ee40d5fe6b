// Lets a client that waits for its device node to become writable sleep until there is something
// to reap. umockdev makes a device node a plain file, which is always writable, so libusb's event
// handling would spin while a transfer is in flight; a FIFO kept full while nothing waits and
// empty while a completed URB does gives poll() the kernel's answer instead.
#pragma once

#include <string>

class NodeReadinessGate {
public:
    NodeReadinessGate() = default;
    ~NodeReadinessGate();
    NodeReadinessGate(const NodeReadinessGate&) = delete;
    NodeReadinessGate& operator=(const NodeReadinessGate&) = delete;

    // Replaces the file at path with a FIFO of that mode, not ready. On failure leaves the plain
    // file, which is always ready, and returns false.
    bool Install(const std::string& path, unsigned mode);
    // Leaves the FIFO ready for good to whoever still holds it open.
    void Uninstall();

    // Ready: a client's poll() for writing returns at once.
    void SetReady(bool ready);

private:
    int fd_ = -1;
    bool ready_ = true;
};
