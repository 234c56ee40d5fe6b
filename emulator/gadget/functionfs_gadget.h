// A board on the USB device controller through FunctionFS: a gadget of the kernel's composite
// layer made in configfs, with one FunctionFS function. The composite layer answers the standard
// requests from what the gadget's attributes say (the device descriptor, its strings, the
// configuration); every other request reaches the function's ep0 file as a SETUP event, its data
// stage as long as the request says. gadgetfs, by contrast, takes a control write of 256 bytes at
// most, and a loader writes a blank chip's RAM in larger pieces.
//
// Plugging in makes the gadget, writes its attributes, opens ep0, writes the function's
// descriptors and binds the gadget to the controller; unplugging unbinds it, closes ep0 and
// removes the gadget, so a re-enumerated board is made anew with its new descriptors.
#pragma once

#include <string>
#include <vector>

#include "emulator/model/board_behaviour.h"

// Of the kernel's USB device controllers (the names in /sys/class/udc), dummy_hcd's: the first
// "dummy_udc.N". Empty if there is none: any other is a real one, and the board would go out on
// its physical port.
std::string DummyHcdController(const std::vector<std::string>& controllers);

class FunctionfsGadget {
public:
    FunctionfsGadget() = default;
    // Unbinds, unmounts and removes all that Create made.
    ~FunctionfsGadget();
    FunctionfsGadget(const FunctionfsGadget&) = delete;
    FunctionfsGadget& operator=(const FunctionfsGadget&) = delete;

    // Enters a mount namespace of its own (configfs and FunctionFS are mounted where only this
    // process sees them) and finds the controller; call before any thread starts (the namespace
    // is the calling thread's). Empty, or why not.
    std::string Create();
    // The controller it binds to: dummy_hcd's ("dummy_udc.0"), never another.
    const std::string& Controller() const { return controller_; }

    // The device appears on the bus as descriptors show it; endpoint0 is then ep0's file. Empty,
    // or why the controller would not take it (endpoint0 is -1 then).
    std::string Plug(const BoardDescriptors& descriptors, int& endpoint0);
    // The device leaves the bus; closes endpoint0 and sets it to -1.
    void Unplug(int& endpoint0);

private:
    // The gadget's folder, its function in its configuration, and the function's FunctionFS.
    std::string MakeGadget();
    void RemoveGadget();
    // The attributes and strings the composite layer answers from.
    std::string Show(const BoardDescriptors& descriptors) const;
    std::string Write(const std::string& attribute, const std::string& value) const;

    std::string controller_;
    std::string configfs_;  // where configfs is mounted, if this process mounted it
    std::string folder_;    // where the function's FunctionFS is mounted
    std::string instance_;  // the function's name, after "ffs."
    std::string gadget_;    // the gadget's folder in configfs
    bool made_ = false;
    bool mounted_ = false;
};
