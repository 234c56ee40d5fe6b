// The real message box, and what becomes of an exception that escapes a handler.
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <stdexcept>

#include "tests/window/window_fixture.h"
#include "window/handler_guard.h"
#include "window/window_font.h"

namespace {

struct SeenBox {
    bool seen = false;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    bool hasIcon = true;
    int buttons = 0;
    bool okHasIcon = true;
    Qt::WindowModality modality = Qt::NonModal;
    bool modal = false;
    bool minimiseOrMaximise = true;
    QPoint frameCentre;
    QString family;
};

using MessageBoxes = WindowFixture;

TEST_F(MessageBoxes, TheRealBoxIsPlainModalCentredAndTitledWithTheProgramsName) {
    ReplaceMessageBox({});
    SeenBox seen;
    const QPoint screenCentre = form->screen()->geometry().center();
    QElapsedTimer shownAt;
    // The box blocks in its own event loop; it is looked at from inside that loop, and OK pressed.
    const auto look = [&](QMessageBox* box) {
        // Under a window manager the box is centred again once its frame is known.
        if (!shownAt.isValid()) {
            shownAt.start();
        }
        if (box->frameGeometry().center() != screenCentre && !shownAt.hasExpired(2000)) {
            return;
        }
        if (seen.seen) {
            box->done(QMessageBox::Ok);  // not expected: closed so that nothing waits on it
            return;
        }
        seen.seen = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.format = box->textFormat();
        seen.hasIcon = box->icon() != QMessageBox::NoIcon || !box->iconPixmap().isNull();
        seen.buttons = static_cast<int>(box->buttons().size());
        seen.okHasIcon = box->button(QMessageBox::Ok) == nullptr ||
                         !box->button(QMessageBox::Ok)->icon().isNull();
        seen.modality = box->windowModality();
        seen.modal = box->isModal() && QApplication::activeModalWidget() == box;
        seen.minimiseOrMaximise = box->windowFlags().testAnyFlags(Qt::WindowMinMaxButtonsHint);
        seen.frameCentre = box->frameGeometry().center();
        seen.family = QFontInfo(box->font()).family();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    };
    // Nothing is open: the close fails.
    LookAtMessageBoxWhile([&] { QTest::mouseClick(form->Button2, Qt::LeftButton); }, look);

    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.title, QGuiApplication::applicationDisplayName());
    EXPECT_EQ(seen.text, QStringLiteral("デバイスクローズに失敗しました"));
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_FALSE(seen.hasIcon);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_FALSE(seen.okHasIcon);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    EXPECT_TRUE(seen.modal);
    EXPECT_FALSE(seen.minimiseOrMaximise);
    EXPECT_LE((seen.frameCentre - screenCentre).manhattanLength(), 2)
        << seen.frameCentre.x() << "," << seen.frameCentre.y();
    EXPECT_EQ(seen.family, QFontInfo(WindowFont()).family());
}

TEST_F(MessageBoxes, AnExceptionEscapingAHandlerIsShownAndTheProgramGoesOn) {
    EXPECT_FALSE(CallShowingExceptions([] { throw std::runtime_error("ポートが応答しません"); }));
    EXPECT_FALSE(CallShowingExceptions([] { throw 42; }));
    EXPECT_TRUE(CallShowingExceptions([] {}));
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("ポートが応答しません"), QString()}));
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_EQ(messages.size(), 3u);
}

}  // namespace
