// The plumbing that hands each typed character of an entry field to its key handler.
#include "window/edit_key_filter.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <stdexcept>
#include <string>

#include "tests/window/window_fixture.h"

namespace {

// A field behind the filter, with a handler that lets through what the test allows and records
// every 8-bit character it was asked about.
class KeyFilter : public ::testing::Test {
protected:
    void SetUp() override {
        previousMessageBox_ =
            ReplaceMessageBox([this](const QString& text) { messages.push_back(text); });
        field.installEventFilter(new EditKeyFilter(
            [this](QObject* sender, char& key) {
                EXPECT_EQ(sender, &field);
                seen.push_back(key);
                if (key == 'T') {
                    throw std::runtime_error("T");
                }
                if (key == 'S') {
                    key = 's';
                } else if (allowed.find(key) == std::string::npos) {
                    key = 0;
                }
            },
            &field));
        field.show();
        field.activateWindow();
        ASSERT_TRUE(WaitForActive(&field));
    }
    void TearDown() override { ReplaceMessageBox(previousMessageBox_); }

    void Commit(const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(&field, &event);
    }

    QLineEdit field;
    std::string allowed = "0123456789ABCDEFabcdefxX\b";
    std::string seen;
    std::vector<QString> messages;

private:
    MessageBoxFunction previousMessageBox_;
};

TEST_F(KeyFilter, TypedCharactersReachTheHandlerAndOnlyThosePassedAreTyped) {
    QTest::keyClicks(&field, "1Fg- x");
    EXPECT_EQ(seen, "1Fg- x");
    EXPECT_EQ(field.text(), QStringLiteral("1Fx"));
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(seen.back(), '\b');
    EXPECT_EQ(field.text(), QStringLiteral("1F"));
}

TEST_F(KeyFilter, ControlCharactersReachTheHandlerAsTheirCodes) {
    field.setText(QStringLiteral("12"));
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_End);
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(seen, "\x03\x16\x18");
    EXPECT_EQ(field.text(), QStringLiteral("12"));  // discarded: nothing copied, pasted or cut

    allowed += "\x16";
    field.setText(QString());
    QApplication::clipboard()->setText(QStringLiteral("AB"));
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.text(), QStringLiteral("AB"));  // passed: the field pastes as usual
}

TEST_F(KeyFilter, KeysThatTypeNoCharacterBypassTheHandlerAndKeepWorking) {
    field.setText(QStringLiteral("123"));
    QTest::keyClick(&field, Qt::Key_Home);
    QTest::keyClick(&field, Qt::Key_Delete);
    QTest::keyClick(&field, Qt::Key_End);
    QTest::keyClick(&field, Qt::Key_Left);
    QTest::keyClick(&field, Qt::Key_Right);
    QTest::keyClick(&field, Qt::Key_Up);
    QTest::keyClick(&field, Qt::Key_Down);
    QTest::keyClick(&field, Qt::Key_Return);
    QTest::keyClick(&field, Qt::Key_Enter);
    QTest::keyClick(&field, Qt::Key_Escape);
    QTest::keyClick(&field, Qt::Key_Shift);
    QTest::keyClick(&field, Qt::Key_F2);
    EXPECT_EQ(seen, "");
    EXPECT_EQ(field.text(), QStringLiteral("23"));
}

TEST_F(KeyFilter, AnInputMethodCommitIsJudgedCharacterByCharacterAsUtf8Bytes) {
    Commit(QStringLiteral("1２a"));  // the middle one is a full-width digit, bytes EF BC 92
    EXPECT_EQ(seen,
              "1\xEF\xBC\x92"
              "a");
    EXPECT_EQ(field.text(), QStringLiteral("1a"));

    seen.clear();
    field.clear();
    allowed += "\xC3\xA9";
    // A character passes only if all its bytes do.
    QTest::sendKeyEvent(QTest::Click, &field, Qt::Key_Eacute, QStringLiteral("é"), Qt::NoModifier);
    Commit(QStringLiteral("é"));
    EXPECT_EQ(seen, "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(field.text(), QStringLiteral("éé"));
}

TEST_F(KeyFilter, AReplacedCharacterIsTypedInsteadAndAnEscapingExceptionDiscardsIt) {
    QTest::keyClicks(&field, "1S2T3");
    EXPECT_EQ(field.text(), QStringLiteral("1s23"));
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("T")});
}

}  // namespace
