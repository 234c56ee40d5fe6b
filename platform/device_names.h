// Which code serves which device name.
#pragma once

#include <string>
#include <string_view>

#include "platform/device.h"

// Puts an opener behind one exact name, ahead of the built-in names; an empty opener removes it.
// Lets tests and tools stand a device of their own behind a name the program opens.
void ServeDeviceName(const std::string& name, DeviceOpener opener);

// Opens the device behind a name: a name given to ServeDeviceName, else "Ezusb-N" (the N-th
// board known to the USB driver). Any other name has no device behind it.
std::unique_ptr<Device> OpenDeviceByName(std::string_view name);
