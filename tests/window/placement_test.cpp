// The window's outer size and place on the desktop, and the user's say over both.
#include <QScreen>
#include <QWindow>

#include "tests/window/window_fixture.h"

namespace {

constexpr QSize kOuterSize{310, 292};

QPoint DesktopCentredTopLeft(const QWidget& window, QSize outer) {
    QRect placed({}, outer);
    placed.moveCenter(window.screen()->virtualGeometry().center());
    return placed.topLeft();
}

// Under a window manager the frame arrives a little after the window is shown, and the window is
// placed again; offscreen there is no frame.
bool PlacedInItsFrame(const QWidget& window) {
    const bool framed = QGuiApplication::platformName() != QStringLiteral("offscreen");
    return window.frameGeometry().size() == kOuterSize &&
           window.frameGeometry().topLeft() == DesktopCentredTopLeft(window, kOuterSize) &&
           (!framed || !window.windowHandle()->frameMargins().isNull());
}

using Placement = WindowFixture;

TEST_F(Placement, TheFramedWindowIs310By292CentredOnTheDesktop) {
    EXPECT_TRUE(WaitUntil([&] { return PlacedInItsFrame(*form); }))
        << form->frameGeometry().width() << "x" << form->frameGeometry().height();
    EXPECT_EQ(form->frameGeometry().topLeft(), DesktopCentredTopLeft(*form, kOuterSize));
    const QMargins frame = form->windowHandle()->frameMargins();
    RecordProperty("frame_margins", QStringLiteral("%1/%2/%3/%4")
                                        .arg(frame.left())
                                        .arg(frame.top())
                                        .arg(frame.right())
                                        .arg(frame.bottom())
                                        .toStdString());
    EXPECT_EQ(form->size(), kOuterSize.shrunkBy(frame));
}

TEST_F(Placement, AWindowTheUserResizedAndMovedStaysAsTheUserLeftIt) {
    ASSERT_TRUE(WaitUntil([&] { return PlacedInItsFrame(*form); }));
    // No person grabs a window within a blink of its appearing.
    QTest::qWait(300);
    form->resize(400, 300);
    form->move(20, 30);
    // Longer than a window manager takes to frame a window, and then some.
    QTest::qWait(1000);
    EXPECT_EQ(form->size(), QSize(400, 300));
    // Whether the frame or the client area lands on the point depends on when Qt learnt the
    // frame; either way the window is where the user put it.
    EXPECT_TRUE(form->pos() == QPoint(20, 30) || form->geometry().topLeft() == QPoint(20, 30))
        << form->pos().x() << "," << form->pos().y();
}

}  // namespace
