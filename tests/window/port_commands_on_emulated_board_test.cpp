// The port commands on the program's real path: the window, the device calls, the USB driver and
// libusb, against a board emulated at the USB device-file level, checking what reaches the wire.
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "board/request_codes.h"
#include "tests/support/emulated_board.h"
#include "tests/window/window_fixture.h"

namespace {

const QString kOpened = QStringLiteral("オープン完了");

// bmRequestType of every request: vendor, to the device, data stage to the host.
constexpr std::uint8_t kVendorIn = 0xC0;

SetupPacket OnTheWire(std::uint8_t request, std::uint16_t value, std::uint16_t index) {
    return {kVendorIn, request, value, index, 2};
}

const SetupPacket kModePacket = OnTheWire(MODE_REQUEST, 0x0954, 0);

class PortCommandsOnEmulatedBoard : public WindowFixture {
protected:
    // Plugs the board in, puts the USB driver back behind "Ezusb-0" and presses OpenUSB.
    void PlugInAndOpen(EmulatedBoardOptions options = {}) {
        emulated = std::make_unique<EmulatedBoardForTest>(options);
        ServeDeviceName("Ezusb-0", nullptr);
        Click(form->Button1);
        ASSERT_EQ(messages, std::vector<QString>{kOpened}) << emulated->Log();
        messages.clear();
    }

    // The board goes only after the window's fixture has closed what was opened on it.
    void TearDown() override {
        WindowFixture::TearDown();
        emulated.reset();
    }

    std::unique_ptr<EmulatedBoardForTest> emulated;
};

TEST_F(PortCommandsOnEmulatedBoard, TheTransferPutsPortBThenPortDOnTheWire) {
    PlugInAndOpen();
    form->Edit1->setText(QStringLiteral("1F"));
    form->Edit2->setText(QStringLiteral("200"));
    Click(form->Button3);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(emulated->Requests(),
              (std::vector<SetupPacket>{kModePacket, OnTheWire(WRITE_PORT_REQUEST, 31, PORT_B),
                                        OnTheWire(WRITE_PORT_REQUEST, 200, PORT_D)}))
        << emulated->Log();
    EXPECT_EQ(emulated->Board().Ports().latches[PORT_B], 31);
    EXPECT_EQ(emulated->Board().Ports().latches[PORT_D], 200);
}

TEST_F(PortCommandsOnEmulatedBoard, PastedTextIsJudgedWholeHoweverLong) {
    PlugInAndOpen();
    // Decimal 5, and 31 read again as bare hexadecimal; cut at the toolkit's default length of
    // 32,767 characters, they would read 0 and 1.
    const QString fiveAfterZeros = QString(999'999, u'0') + u'5';
    const QString hexAfterZeros = QString(32'766, u'0') + QStringLiteral("1F");
    QApplication::clipboard()->setText(fiveAfterZeros);
    form->Edit1->clear();
    form->Edit1->paste();
    QApplication::clipboard()->setText(hexAfterZeros);
    form->Edit2->clear();
    QTest::keyClick(form->Edit2, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(form->Edit1->text().size(), fiveAfterZeros.size());
    EXPECT_EQ(form->Edit2->text().size(), hexAfterZeros.size());
    Click(form->Button3);
    EXPECT_TRUE(messages.empty());
    const std::vector<SetupPacket> written{kModePacket, OnTheWire(WRITE_PORT_REQUEST, 5, PORT_B),
                                           OnTheWire(WRITE_PORT_REQUEST, 31, PORT_D)};
    EXPECT_EQ(emulated->Requests(), written) << emulated->Log();
    EXPECT_EQ(emulated->Board().Ports().latches[PORT_B], 5);
    EXPECT_EQ(emulated->Board().Ports().latches[PORT_D], 31);

    // A text that would be a byte if cut short is no byte as a whole.
    QApplication::clipboard()->setText(QString(32'767, u'0') + u'G');
    form->Edit2->clear();
    form->Edit2->paste();
    Click(form->Button3);
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("出力値設定が異常です（PD）")});
    EXPECT_EQ(emulated->Requests(), written) << emulated->Log();
}

TEST_F(PortCommandsOnEmulatedBoard, AnInvalidValuePutsNothingOnTheWire) {
    PlugInAndOpen();
    form->Edit1->setText(QStringLiteral("7"));
    form->Edit2->setText(QStringLiteral("300"));
    Click(form->Button3);
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("出力値設定が異常です（PD）")});
    EXPECT_EQ(emulated->Requests(), std::vector<SetupPacket>{kModePacket}) << emulated->Log();
}

TEST_F(PortCommandsOnEmulatedBoard, PaReadShowsThePinsOfPortA) {
    EmulatedBoardOptions options;
    options.portAPins = 0xA5;
    PlugInAndOpen(options);
    Click(form->Button4);
    emulated->Board().SetPortAPins(0x3C);
    Click(form->Button4);
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("00A5"), QStringLiteral("003C")}));
    EXPECT_EQ(emulated->Requests(),
              (std::vector<SetupPacket>{kModePacket, OnTheWire(READ_PORT_REQUEST, 0, PORT_A),
                                        OnTheWire(READ_PORT_REQUEST, 0, PORT_A)}))
        << emulated->Log();
}

TEST_F(PortCommandsOnEmulatedBoard, AStalledReadShowsTheFailedValue) {
    EmulatedBoardOptions options;
    options.portAPins = 0xA5;
    options.faults.stallOn = 2;  // the read, after the mode request
    PlugInAndOpen(options);
    Click(form->Button4);
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("FFFFFFFF")});
}

}  // namespace
