#include "driver/descriptor_shortage.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool IsShortage(int error) { return error == EMFILE || error == ENFILE; }

// The error that stopped the process opening `count` more descriptors, or 0 if it could.
int RoomFor(int count) {
    int opened[DescriptorShortageWatch::kHeadroom];
    int got = 0;
    int error = 0;
    for (; got < count; ++got) {
        opened[got] = eventfd(0, EFD_CLOEXEC);
        if (opened[got] < 0) {
            error = errno;
            break;
        }
    }
    for (int i = 0; i < got; ++i) {
        close(opened[i]);
    }
    return error;
}

}  // namespace

DescriptorShortageWatch::DescriptorShortageWatch() { errno = 0; }

// errno alone does not tell for certain: a later call may overwrite it (libusb polls its device
// monitor, which ends in EAGAIN). Nor does the room left afterwards alone: what libusb and libudev
// held while they listed the devices is closed again by the time they return.
int DescriptorShortageWatch::Shortage() const {
    if (const int seen = errno; IsShortage(seen)) {
        return seen;
    }
    const int error = RoomFor(kHeadroom);
    return IsShortage(error) ? error : 0;
}
