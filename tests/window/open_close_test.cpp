// OpenUSB, CloseUSB and closing the window, each against a scripted board.
#include <QPushButton>

#include "board/request_codes.h"
#include "board/vendor_request_block.h"
#include "tests/support/sent_request.h"
#include "tests/window/window_fixture.h"

namespace {

const QString kNotFound = QStringLiteral("ボードが見つかりません");
const QString kModeFailed = QStringLiteral("動作モード設定ができませんでした");
const QString kOpened = QStringLiteral("オープン完了");
const QString kCloseFailed = QStringLiteral("デバイスクローズに失敗しました");
const QString kClosed = QStringLiteral("クローズ完了");

class OpenClose : public WindowFixture {
protected:
    void ExpectOnlyModeRequests(std::size_t count) {
        ASSERT_EQ(board->requests.size(), count);
        for (const RecordedRequest& sent : board->requests) {
            ASSERT_EQ(sent.input.size(), sizeof(VendorRequestBlock));
            const VendorRequestBlock block = RecordedBlock(sent);
            EXPECT_EQ(block.request, MODE_REQUEST);
            EXPECT_EQ(block.value, 0x0954);
        }
    }

    void ExpectAllButtonsEnabled() {
        for (const QPushButton* button :
             {form->Button1, form->Button2, form->Button3, form->Button4}) {
            EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        }
    }
};

struct OpenCase {
    const char* name;
    bool boardAttached;
    bool modeAnswered;
    const QString& message;
    bool leftOpen;
    std::size_t modeRequests;
};

class OpenCommand : public OpenClose, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenCommand, StoresTheHandleSendsTheModeAndSaysHowItWent) {
    const OpenCase& c = GetParam();
    if (!c.boardAttached) {
        UnplugBoard();
    }
    board->answer.succeed = c.modeAnswered;
    Click(form->Button1);
    EXPECT_EQ(messages, std::vector<QString>{c.message});
    EXPECT_EQ(Board.handle != INVALID_HANDLE_VALUE, c.leftOpen);
    ExpectOnlyModeRequests(c.modeRequests);
    EXPECT_EQ(board->closes, 0);
    ExpectAllButtonsEnabled();
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, OpenCommand,
    ::testing::Values(OpenCase{"NoBoard", false, true, kNotFound, false, 0},
                      // A refused mode leaves the device open for CloseUSB or another OpenUSB.
                      OpenCase{"ModeRefused", true, false, kModeFailed, true, 1},
                      OpenCase{"Success", true, true, kOpened, true, 1}),
    [](const auto& test) { return std::string(test.param.name); });

// Pressing OpenUSB again opens the board again and sends the mode again; the handle held before is
// closed without a word once the new open is through, whatever its outcome.
TEST_F(OpenClose, OpeningAgainClosesTheHandleHeldBefore) {
    Click(form->Button1);
    const HANDLE first = Board.handle;
    Click(form->Button1);
    EXPECT_EQ(messages, (std::vector<QString>{kOpened, kOpened}));
    EXPECT_EQ(board->opens, 2);
    ExpectOnlyModeRequests(2);
    EXPECT_NE(Board.handle, first);
    EXPECT_NE(Board.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(board->closes, 1);
    EXPECT_EQ(CloseHandle(first), 0);  // closed already
}

TEST_F(OpenClose, ASecondOpenThatFindsNoBoardClosesTheFirstHandle) {
    Click(form->Button1);
    const HANDLE first = Board.handle;
    UnplugBoard();
    Click(form->Button1);
    EXPECT_EQ(messages, (std::vector<QString>{kOpened, kNotFound}));
    EXPECT_EQ(Board.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(board->closes, 1);
    EXPECT_EQ(CloseHandle(first), 0);
}

// Nothing could refer to the old handle afterwards, so a refused close of it changes nothing
// the user could act on: the new handle is kept and the open reported as usual.
TEST_F(OpenClose, ARefusedCloseOfTheOldHandleGoesUnsaid) {
    Click(form->Button1);
    board->refuseClose = true;
    Click(form->Button1);
    EXPECT_EQ(messages, (std::vector<QString>{kOpened, kOpened}));
    EXPECT_NE(Board.handle, INVALID_HANDLE_VALUE);
    ExpectOnlyModeRequests(2);
}

TEST_F(OpenClose, CloseAfterOpenClosesTheBoard) {
    Click(form->Button1);
    Click(form->Button2);
    EXPECT_EQ(messages, (std::vector<QString>{kOpened, kClosed}));
    EXPECT_EQ(Board.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(board->closes, 1);
}

TEST_F(OpenClose, ARefusedCloseKeepsTheBoardOpenAndSaysSo) {
    Click(form->Button1);
    const HANDLE opened = Board.handle;
    board->refuseClose = true;
    Click(form->Button2);
    EXPECT_EQ(messages, (std::vector<QString>{kOpened, kCloseFailed}));
    EXPECT_EQ(Board.handle, opened);
    ExpectAllButtonsEnabled();
}

TEST_F(OpenClose, CloseWhileClosedIsRefusedByThePlatform) {
    Click(form->Button2);
    EXPECT_EQ(messages, std::vector<QString>{kCloseFailed});
    EXPECT_EQ(Board.handle, INVALID_HANDLE_VALUE);
}

TEST_F(OpenClose, ClosingTheWindowClosesAnOpenBoardSilently) {
    Click(form->Button1);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(messages, std::vector<QString>{kOpened});
    EXPECT_EQ(board->closes, 1);
    EXPECT_EQ(Board.handle, INVALID_HANDLE_VALUE);
}

TEST_F(OpenClose, ClosingTheWindowReportsAFailedCloseAndClosesAnyway) {
    Click(form->Button1);
    board->refuseClose = true;
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(messages, (std::vector<QString>{kOpened, kCloseFailed}));
}

TEST_F(OpenClose, ClosingTheWindowWithTheBoardClosedCallsNothing) {
    board->refuseClose = true;  // a close attempt would fail and show its message
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(messages.empty());
}

}  // namespace
