// OpenUSB, CloseUSB and closing the window on the program's real path: the device calls, the USB
// driver and libusb, against a board emulated at the USB device-file level.
#include <QPushButton>
#include <memory>
#include <optional>

#include "board/request_codes.h"
#include "tests/support/emulated_board.h"
#include "tests/support/process_resources.h"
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

// Each press opens the board again and closes the handle held before, so the process holds no
// more after a thousand presses than after the first.
TEST_F(OpenCloseOnEmulatedBoard, AThousandPressesOfOpenHoldOneBoard) {
    constexpr int kPresses = 1000;
    Attach(std::make_unique<EmulatedBoardForTest>());
    Click(form->Button1);
    ASSERT_NE(Board.handle, INVALID_HANDLE_VALUE);
    const ProcessResources boardOpen = HeldOnceSteady();
    for (int press = 1; press <= kPresses; ++press) {
        form->Button1Click(form->Button1);
        // Early and now and again, so that a leak fails here before it exhausts the process
        // (umockdev's preload takes at most 50 emulated descriptors).
        if (press == 10 || press % 100 == 0) {
            const ProcessResources now = HeldOnceWithin(boardOpen);
            ASSERT_TRUE(now.Within(boardOpen))
                << "after " << press << " presses: " << ::testing::PrintToString(now) << " against "
                << ::testing::PrintToString(boardOpen) << " with the board open";
        }
    }
    EXPECT_EQ(emulated->Requests().size(), std::size_t{kPresses + 1});
    EXPECT_EQ(messages, std::vector<QString>(kPresses + 1, QStringLiteral("オープン完了")));
    Click(form->Button2);
    EXPECT_EQ(messages.back(), QStringLiteral("クローズ完了"));
}

}  // namespace
