// Whether libusb ran short of file descriptors, which it does not say: it turns that into an
// unnamed error (LIBUSB_ERROR_OTHER, LIBUSB_ERROR_IO) or, while it lists the devices, silently
// leaves out every device whose files it could not open, so that "found 0" would be a lie.
#pragma once

class DescriptorShortageWatch {
public:
    // Starts watching the calls made from now on, on this thread.
    DescriptorShortageWatch();

    // EMFILE (this process) or ENFILE (the whole system) if a call since the start ran out of
    // descriptors, or if the process could not open kHeadroom more now; else 0. Ask right after
    // the step that failed, while what it holds is still held.
    int Shortage() const;

    // Twice what listing the devices was measured to hold at once (libusb and libudev, 8): with
    // less room than this, a list that comes back short may have lost devices to the limit.
    static constexpr int kHeadroom = 16;
};
