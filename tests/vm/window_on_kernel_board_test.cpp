// The window on the program's real path (the device calls, the USB driver, libusb) against a
// board on the kernel's own USB stack: run in the guest beside fx2-virtual-board --gadget
// --port-a 5A, offscreen. The board's own log tells the guest test what reached the wire.
#include <QLineEdit>
#include <QPushButton>

#include "tests/window/window_fixture.h"

namespace {

const QString kOpened = QStringLiteral("オープン完了");

class WindowOnKernelBoard : public WindowFixture {};

TEST_F(WindowOnKernelBoard, OpenTransferReadClose) {
    ServeDeviceName("Ezusb-0", nullptr);  // the USB driver, in place of the fixture's board
    Click(form->Button1);
    ASSERT_EQ(messages, std::vector<QString>{kOpened});
    messages.clear();
    form->Edit1->setText(QStringLiteral("1F"));
    form->Edit2->setText(QStringLiteral("200"));
    Click(form->Button3);
    EXPECT_TRUE(messages.empty());
    Click(form->Button4);
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("005A")});
    Click(form->Button2);
    EXPECT_EQ(Board.handle, INVALID_HANDLE_VALUE);
}

}  // namespace
