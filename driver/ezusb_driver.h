// The USB driver behind the device names "Ezusb-N", on libusb-1.0.
#pragma once

#include <memory>

#include "platform/device.h"

// Opens the index-th attached board (from 0) among the devices whose USB IDs the driver knows,
// counted in bus and port order. On failure writes one line to standard error saying why and
// returns null.
std::unique_ptr<Device> OpenEzusbDevice(unsigned index);
