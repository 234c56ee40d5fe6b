#include "emulator/usb/node_readiness_gate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

// One page: a single byte in the pipe fills its only slot, so poll() stops reporting it writable.
constexpr int kPipeSize = 4096;

}  // namespace

NodeReadinessGate::~NodeReadinessGate() { Uninstall(); }

bool NodeReadinessGate::Install(const std::string& path, unsigned mode) {
    Uninstall();
    // Made beside the node and put in its place in one step: a client that opens the node
    // meanwhile finds the one or the other, never none (umockdev's preload leaks a socket for
    // every open of an emulated node that fails).
    const std::string fifo = path + ".gate";
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        return false;
    }
    // Opened before the mode is set, as the mode may deny access to everyone.
    fd_ = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0 || fcntl(fd_, F_SETPIPE_SZ, kPipeSize) < 0 ||
        chmod(fifo.c_str(), static_cast<mode_t>(mode)) != 0 ||
        rename(fifo.c_str(), path.c_str()) != 0) {
        Uninstall();
        unlink(fifo.c_str());
        return false;
    }
    ready_ = true;
    SetReady(false);
    return true;
}

void NodeReadinessGate::Uninstall() {
    if (fd_ >= 0) {
        // Clients that still hold this FIFO (those of an earlier plug) must wake to reap what
        // they have and to learn that their device is gone.
        SetReady(true);
        close(fd_);
        fd_ = -1;
    }
    ready_ = true;
}

void NodeReadinessGate::SetReady(bool ready) {
    if (fd_ < 0 || ready == ready_) {
        return;
    }
    ready_ = ready;
    if (ready) {
        char drained[kPipeSize];
        while (read(fd_, drained, sizeof drained) > 0) {
        }
    } else {
        const char filler = 0;
        [[maybe_unused]] const auto written = write(fd_, &filler, 1);
    }
}
