// The port commands in the real window against a scripted board: the key filter on both fields,
// the transfer and PA Read.
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "board/request_codes.h"
#include "board/vendor_request_block.h"
#include "tests/support/port_value_cases.h"
#include "tests/support/sent_request.h"
#include "tests/window/window_fixture.h"

namespace {

const QString kPbInvalid = QStringLiteral("出力値設定が異常です（PB）");
const QString kPdInvalid = QStringLiteral("出力値設定が異常です（PD）");

SentRequest WritePortOf(std::uint8_t port, std::uint16_t value) {
    return {WRITE_PORT_REQUEST, value, port};
}

class PortCommands : public WindowFixture {
protected:
    void OpenBoard() {
        Board.handle = Board.Open("Ezusb-0");
        ASSERT_NE(Board.handle, INVALID_HANDLE_VALUE);
    }

    void Commit(QLineEdit* field, const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(field, &event);
    }

    std::vector<SentRequest> SentRequests() {
        std::vector<SentRequest> sent;
        for (const RecordedRequest& recorded : board->requests) {
            EXPECT_EQ(recorded.input.size(), sizeof(VendorRequestBlock));
            sent.push_back(SentBy(recorded));
        }
        return sent;
    }

    void Restart() {
        board->requests.clear();
        messages.clear();
    }
};

TEST_F(PortCommands, TheKeyFilterPassesHexDigitsXAndBackspaceOnly) {
    const std::string passing = "0123456789ABCDEFabcdefxX\b";
    for (int code = 0; code < 256; ++code) {
        const char typed = static_cast<char>(code);
        char key = typed;
        form->EditKeyPress(form->Edit1, key);
        EXPECT_EQ(key, passing.find(typed) != std::string::npos ? typed : '\0') << "code " << code;
    }
}

TEST_F(PortCommands, TypingIntoEitherFieldKeepsOnlyWhatTheFilterPasses) {
    for (QLineEdit* field : {form->Edit1, form->Edit2}) {
        field->clear();
        QTest::keyClicks(field, "0x1fG -+z.X9");
        // A key that types a full-width letter, as a Japanese keyboard layout may.
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QStringLiteral("Ａ"),
                            Qt::NoModifier);
        EXPECT_EQ(field->text(), QStringLiteral("0x1fX9"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClick(field, Qt::Key_Right);
        QTest::keyClick(field, Qt::Key_Right);
        QTest::keyClicks(field, "A");
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_Left);
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(field->text(), QStringLiteral("x1AX"));
    }
}

TEST_F(PortCommands, ControlKeysAreDiscardedSoNothingIsPastedCutOrCopied) {
    QApplication::clipboard()->setText(QStringLiteral("99"));
    form->Edit1->setText(QStringLiteral("12"));
    form->Edit1->selectAll();
    QTest::keyClick(form->Edit1, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(form->Edit1, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(form->Edit1, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("12"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("99"));
}

TEST_F(PortCommands, AnInputMethodCommitKeepsOnlyTheCharactersTheFilterPasses) {
    struct CommitCase {
        QString committed;
        QString typed;
    };
    const CommitCase cases[] = {
        {QStringLiteral("１２"), QString()},  // full-width digits are not digits here
        {QStringLiteral("あ"), QString()},
        {QStringLiteral("ｘＦ"), QString()},
        {QStringLiteral("1あ2"), QStringLiteral("12")},
        {QStringLiteral("fF"), QStringLiteral("fF")},
    };
    for (const CommitCase& c : cases) {
        form->Edit2->clear();
        Commit(form->Edit2, c.committed);
        EXPECT_EQ(form->Edit2->text(), c.typed) << c.committed.toStdString();
    }
}

TEST_F(PortCommands, TabAndShiftTabStillMoveBetweenTheFieldsAndButtons) {
    form->Edit1->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return form->Edit1->hasFocus(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(form->Edit2->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(form->Button3->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(form->Edit1->hasFocus());
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("0"));
    EXPECT_EQ(form->Edit2->text(), QStringLiteral("0"));
}

TEST_F(PortCommands, PastedTextIsNotFilteredAndTheTransferConvertsIt) {
    OpenBoard();
    // One field as the context menu pastes, the other by Shift+Insert.
    QApplication::clipboard()->setText(QStringLiteral("12 "));
    form->Edit1->clear();
    form->Edit1->paste();
    QApplication::clipboard()->setText(QStringLiteral(" 12"));
    form->Edit2->clear();
    QTest::keyClick(form->Edit2, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("12 "));
    EXPECT_EQ(form->Edit2->text(), QStringLiteral(" 12"));
    Click(form->Button3);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(SentRequests(),
              (std::vector<SentRequest>{WritePortOf(PORT_B, 18), WritePortOf(PORT_D, 12)}));
}

struct TransferCase {
    QString pb;
    QString pd;
    std::vector<QString> messages;
    std::vector<SentRequest> sent;
};

TEST_F(PortCommands, TheTransferWritesPortBThenPortDOnlyWhenBothAreBytes) {
    OpenBoard();
    const TransferCase cases[] = {
        {"0", "0", {}, {WritePortOf(PORT_B, 0), WritePortOf(PORT_D, 0)}},
        {"1F", "200", {}, {WritePortOf(PORT_B, 31), WritePortOf(PORT_D, 200)}},
        {"10", "ff", {}, {WritePortOf(PORT_B, 10), WritePortOf(PORT_D, 255)}},
        {"X1F", "0x1e", {}, {WritePortOf(PORT_B, 31), WritePortOf(PORT_D, 30)}},
        {"-0x10", "255", {}, {WritePortOf(PORT_B, 16), WritePortOf(PORT_D, 255)}},
        {"300", "0", {kPbInvalid}, {}},
        {"0", "300", {kPdInvalid}, {}},  // port B is not written either
        {"256", "1", {kPbInvalid}, {}},
        {"", "256", {kPbInvalid}, {}},  // both wrong: only the PB message
        {"1", "", {kPdInvalid}, {}},
        {"-1", "0", {kPbInvalid}, {}},
        {QStringLiteral("１２"), "0", {kPbInvalid}, {}},
        {"0", QStringLiteral("1２"), {kPdInvalid}, {}},
    };
    for (const TransferCase& c : cases) {
        Restart();
        form->Edit1->setText(c.pb);
        form->Edit2->setText(c.pd);
        Click(form->Button3);
        EXPECT_EQ(messages, c.messages)
            << "PB \"" << c.pb.toStdString() << "\", PD \"" << c.pd.toStdString() << "\"";
        EXPECT_EQ(SentRequests(), c.sent) << "PB \"" << c.pb.toStdString() << "\"";
        EXPECT_EQ(form->Edit1->text(), c.pb);  // the fields stay as typed
        EXPECT_EQ(form->Edit2->text(), c.pd);
    }
}

// The same table as fx2ctl's write and the rule's own tests: a value means the same everywhere.
TEST_F(PortCommands, EveryTextOfTheValueTableReachesPortBAsItsByte) {
    OpenBoard();
    for (const PortValueCase& c : kPortValueCases) {
        Restart();
        form->Edit1->setText(
            QString::fromUtf8(c.text.data(), static_cast<qsizetype>(c.text.size())));
        form->Edit2->setText(QStringLiteral("0"));
        Click(form->Button3);
        const std::vector<SentRequest> sent =
            c.value
                ? std::vector<SentRequest>{WritePortOf(PORT_B, *c.value), WritePortOf(PORT_D, 0)}
                : std::vector<SentRequest>{};
        EXPECT_EQ(SentRequests(), sent) << "PB \"" << c.text << "\"";
        EXPECT_EQ(messages, c.value ? std::vector<QString>{} : std::vector<QString>{kPbInvalid})
            << "PB \"" << c.text << "\"";
    }
}

TEST_F(PortCommands, RefusedWritesAreBothMadeAndNothingIsShown) {
    OpenBoard();
    board->answer.succeed = false;
    form->Edit1->setText(QStringLiteral("5"));
    form->Edit2->setText(QStringLiteral("6"));
    Click(form->Button3);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(SentRequests(),
              (std::vector<SentRequest>{WritePortOf(PORT_B, 5), WritePortOf(PORT_D, 6)}));
}

TEST_F(PortCommands, ATransferWithTheBoardClosedShowsNothing) {
    form->Edit1->setText(QStringLiteral("5"));
    Click(form->Button3);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(board->requests.empty());
}

TEST_F(PortCommands, PaReadShowsPortAInAtLeastFourHexDigits) {
    OpenBoard();
    struct ReadCase {
        ScriptedAnswer answer;
        QString shown;
    };
    const ReadCase cases[] = {
        {{true, {0xA5, 0x00}}, QStringLiteral("00A5")},
        {{true, {0xA5, 0x12}}, QStringLiteral("12A5")},
        {{true, {0xFF, 0xFF}}, QStringLiteral("FFFF")},
        {{false, {}}, QStringLiteral("FFFFFFFF")},
    };
    for (const ReadCase& c : cases) {
        Restart();
        board->answer = c.answer;
        Click(form->Button4);
        EXPECT_EQ(messages, std::vector<QString>{c.shown});
        EXPECT_EQ(SentRequests(), (std::vector<SentRequest>{{READ_PORT_REQUEST, 0, PORT_A}}));
    }
}

TEST_F(PortCommands, PaReadWithTheBoardClosedShowsTheFailedRead) {
    Click(form->Button4);
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("FFFFFFFF")});
    EXPECT_TRUE(board->requests.empty());
}

}  // namespace
