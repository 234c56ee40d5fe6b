#include "driver/ezusb_driver.h"

// Placeholder until the libusb driver lands: no board is ever found.
std::unique_ptr<Device> OpenEzusbDevice(unsigned /*index*/) { return nullptr; }
