// Which code serves which device name. The platform knows no driver: the program puts each
// driver behind its names where it starts (window/main.cpp for "Ezusb-N"), the way a backend
// fills the one table its core calls through.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/device.h"

// Opens the index-th device of a numbered family of names, or returns null (and may say why
// with SetLastError).
using NumberedDeviceOpener = std::function<std::unique_ptr<Device>(unsigned index)>;

// Puts an opener behind one exact name, ahead of the numbered families; an empty opener removes
// it. Lets tests and tools stand a device of their own behind a name the program opens.
void ServeDeviceName(const std::string& name, DeviceOpener opener);

// Puts an opener behind the names prefix + N, N a plain decimal index (digits only, no sign, no
// leading zero): "Ezusb-" serves "Ezusb-0", "Ezusb-1", ... An empty opener removes the family.
void ServeNumberedDeviceNames(const std::string& prefix, NumberedDeviceOpener opener);

// Opens the device behind a name: a name given to ServeDeviceName, else a member of a numbered
// family. Any other name has no device behind it. Safe to call from several threads.
std::unique_ptr<Device> OpenDeviceByName(std::string_view name);
