// OpenUSB, CloseUSB and closing the window on the program's real path: the device calls, the USB
// driver and libusb, against a board emulated at the USB device-file level.
#include <QPushButton>
#include <memory>
#include <optional>

#include "board/request_codes.h"
#include "tests/support/emulated_board.h"
#include "tests/window/window_fixture.h"

namespace {

// The mode request as the board sees it: vendor request 0, to the device, data stage to the host.
const SetupPacket kModePacket{0xC0, MODE_REQUEST, 0x0954, 0, 2};

class OpenCloseOnEmulatedBoard : public WindowFixture {
protected:
    // Puts the USB driver back behind "Ezusb-0", in place of the fixture's scripted board.
    void Attach(std::unique_ptr<EmulatedBoardForTest> attached) {
        emulated = std::move(attached);
        ServeDeviceName("Ezusb-0", nullptr);
    }

    // The board goes only after the window's fixture has closed what was opened on it.
    void TearDown() override {
        WindowFixture::TearDown();
        emulated.reset();
    }

    std::unique_ptr<EmulatedBoardForTest> emulated;
};

TEST_F(OpenCloseOnEmulatedBoard, OpenSendsTheModeAndCloseReleasesTheBoard) {
    Attach(std::make_unique<EmulatedBoardForTest>());
    Click(form->Button1);
    EXPECT_NE(Board.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(emulated->Requests(), std::vector<SetupPacket>{kModePacket}) << emulated->Log();
    Click(form->Button2);
    EXPECT_EQ(Board.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("オープン完了"),
                                              QStringLiteral("クローズ完了")}));
}

TEST_F(OpenCloseOnEmulatedBoard, WithNoBoardOnTheBusOpenFindsNone) {
    Attach(std::make_unique<EmulatedBoardForTest>(EmulatedBoardForTest::NoBoard{}));
    Click(form->Button1);
    EXPECT_EQ(Board.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("ボードが見つかりません")});
}

TEST_F(OpenCloseOnEmulatedBoard, AStalledModeRequestLeavesTheBoardOpen) {
    EmulatedBoardOptions options;
    options.faults.stallOn = 1;
    Attach(std::make_unique<EmulatedBoardForTest>(options));
    Click(form->Button1);
    EXPECT_NE(Board.handle, INVALID_HANDLE_VALUE);
    // Closing the window then closes the board without a word.
    EXPECT_TRUE(form->close());
    EXPECT_EQ(Board.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("動作モード設定ができませんでした")});
}

}  // namespace
