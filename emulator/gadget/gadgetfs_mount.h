// gadgetfs mounted where only this process and its children see it, in a mount namespace of its
// own: nothing stays mounted once they have ended, however they end.
#pragma once

#include <string>

// Whether /proc/filesystems lists it.
bool KernelKnows(const std::string& filesystem);
// A mount namespace of the calling thread's own, its mounts private; empty, or why not.
std::string MakeMountsPrivate();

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
