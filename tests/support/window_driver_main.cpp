// The main of the tests that open "Ezusb-N" as the window does: the program's start-up puts the
// USB driver behind those names and its reasons on standard error, and so does this.
#include <gtest/gtest.h>

#include "driver/ezusb_driver.h"
#include "driver/reason_output.h"
#include "platform/device_names.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ServeNumberedDeviceNames("Ezusb-", EzusbDriver());
    SendReasonsToStandardError();
    return RUN_ALL_TESTS();
}
