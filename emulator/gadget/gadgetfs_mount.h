// gadgetfs mounted where only this process and its children see it, in a mount namespace of its
// own: nothing stays mounted once they have ended, however they end.
#pragma once

#include <string>

// Whether /proc/filesystems lists it.
bool KernelKnows(const std::string& filesystem);
// A mount namespace of the calling thread's own, its mounts private; empty, or why not.
std::string MakeMountsPrivate();
// Whether gadgetfs's controller file (named after the controller's driver, which gadgetfs takes
// the first free one of) is dummy_hcd's: on any other the board would go out on a physical port.
bool IsDummyHcdControllerFile(const std::string& path);

class GadgetfsMount {
public:
    GadgetfsMount() = default;
    // Unmounts it and removes its folder.
    ~GadgetfsMount();
    GadgetfsMount(const GadgetfsMount&) = delete;
    GadgetfsMount& operator=(const GadgetfsMount&) = delete;

    // Call before any thread starts (the namespace is the calling thread's). Empty, or why not.
    std::string Mount();
    // The controller's file ("dummy_udc"); empty if gadgetfs shows none.
    std::string ControllerFile() const;

private:
    std::string folder_;
    bool mounted_ = false;
};
