// The one place that says "Ezusb-N is served by the USB driver": the driver puts itself behind
// those names while the program starts, before main, so the device calls find it without
// knowing it. Nothing calls into this file; the driver's link options keep it in every program.
#include "driver/ezusb_driver.h"
#include "platform/device_names.h"

extern "C" {
// Named by the linker option in driver/CMakeLists.txt, which keeps this file in every program.
extern const int ezusb_driver_registration;
const int ezusb_driver_registration = [] {
    ServeNumberedDeviceNames("Ezusb-", OpenEzusbDevice);
    return 1;
}();
}
