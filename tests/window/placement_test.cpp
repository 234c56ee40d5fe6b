// The window's outer size and place on the desktop, and the user's say over both.
#include <QScreen>
#include <QWindow>

#include "tests/window/window_fixture.h"
#include "window/window_placement.h"

namespace {

constexpr QSize kOuterSize{310, 292};

QPoint DesktopCentredTopLeft(const QWidget& window, QSize outer) {
    QRect placed({}, outer);
    placed.moveCenter(window.screen()->virtualGeometry().center());
    return placed.topLeft();
}

class Placement : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        placement = form->findChild<CentredPlacement*>();
        ASSERT_NE(placement, nullptr);
    }

    // The frame arrives a little after the window is shown (offscreen too, a thin one), and the
    // window is placed again; the placement is done once the framed window has settled.
    bool PlacementDone() const {
        return !placement->Placing() && !form->windowHandle()->frameMargins().isNull();
    }

    const CentredPlacement* placement = nullptr;
};

TEST_F(Placement, TheFramedWindowIs310By292CentredOnTheDesktop) {
    ASSERT_TRUE(WaitUntil([&] { return PlacementDone(); })) << "still placing, or no frame came";
    // The frame as the window system has it (the widget's copy may lag behind).
    const QRect outer = form->windowHandle()->frameGeometry();
    EXPECT_EQ(outer.size(), kOuterSize);
    EXPECT_EQ(outer.topLeft(), DesktopCentredTopLeft(*form, kOuterSize));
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
    // The user can grab the window once it stands in its frame, and the placement is done by then.
    ASSERT_TRUE(WaitUntil([&] { return PlacementDone(); }));
    form->resize(400, 300);
    form->move(20, 30);
    // Whether the frame or the client area lands on the point depends on when Qt learnt the
    // frame; either way the window is where the user put it.
    const auto asTheUserLeftIt = [&] {
        return form->size() == QSize(400, 300) &&
               (form->pos() == QPoint(20, 30) || form->geometry().topLeft() == QPoint(20, 30));
    };
    EXPECT_TRUE(WaitUntil(asTheUserLeftIt)) << form->size().width() << "x" << form->size().height()
                                            << " at " << form->pos().x() << "," << form->pos().y();
    // And it stays there: the placement is over for good.
    EXPECT_FALSE(placement->Placing());
}

}  // namespace
