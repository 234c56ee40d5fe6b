// The window tests run inside one real Qt application, on whatever platform the environment names.
#include <gtest/gtest.h>

#include <QApplication>

#include "driver/ezusb_driver.h"
#include "platform/device_names.h"

int main(int argc, char* argv[]) {
    ::testing::InitGoogleTest(&argc, argv);
    // As the program's start-up does: the USB driver behind "Ezusb-N" (a test stands a board of
    // its own behind "Ezusb-0" in front of it).
    ServeNumberedDeviceNames("Ezusb-", EzusbDriver());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
