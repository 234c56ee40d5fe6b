#include "window/window_placement.h"

#include <QEvent>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// A window manager frames a new window within a few hundred milliseconds; one that has not done
// so by then has no frame to give it.
constexpr int kFramePollMilliseconds = 10;
constexpr int kFramePollLimit = 300;
constexpr int kSteadyPolls = 3;
// A window manager that keeps moving the window elsewhere wins after this many tries.
constexpr int kMaxCorrections = 5;

// Places a window when it is first shown, as the desktop's own windows are placed.
class PlaceOnFirstShow : public QObject {
public:
    PlaceOnFirstShow(QWidget* window, CentredPlacement* placement)
        : QObject(window), placement_(placement) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            placement_->Place();
        }
        return false;
    }

private:
    CentredPlacement* placement_;
};

}  // namespace

CentredPlacement::CentredPlacement(QWidget* window, Area area, std::optional<QSize> outerSize)
    : QObject(window), window_(window), area_(area), outerSize_(outerSize) {
    poll_.setInterval(kFramePollMilliseconds);
    connect(&poll_, &QTimer::timeout, this, &CentredPlacement::CorrectForFrame);
}

void CentredPlacement::Place() {
    polls_ = 0;
    steadyPolls_ = 0;
    corrections_ = 0;
    settledPolls_ = 0;
    lastFrame_ = QMargins();
    PlaceWithFrame(QMargins());
    poll_.start();
}

void CentredPlacement::PlaceWithFrame(const QMargins& frame) {
    const QSize client = outerSize_ ? outerSize_->shrunkBy(frame) : window_->size();
    QRect outer({}, client.grownBy(frame));
    outer.moveCenter(AreaGeometry().center());
    // The client area is placed, not the frame: Qt moves a frame by what it last heard of the
    // frame, which may lag behind the window manager.
    window_->setGeometry(QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), client));
    clientSize_ = client;
    outerTopLeft_ = outer.topLeft();
}

void CentredPlacement::CorrectForFrame() {
    const QWindow* handle = window_->windowHandle();
    if (handle == nullptr || !window_->isVisible() || ++polls_ >= kFramePollLimit) {
        poll_.stop();
        return;
    }
    // While the window manager reparents the window, Qt may read a half-built frame for a moment;
    // only margins that hold over a few polls are the frame's.
    const QMargins frame = handle->frameMargins();
    steadyPolls_ = frame == lastFrame_ ? steadyPolls_ + 1 : 0;
    lastFrame_ = frame;
    if (frame.isNull() || steadyPolls_ < kSteadyPolls) {
        return;
    }
    // The window manager may still be busy with the window when the frame is first known (on a
    // loaded machine it has been seen to move it to 0,0 after the first placement), so the
    // window is placed until it has stood in the right place for a few polls.
    if (corrections_ > 0 && StandsWhereItShould()) {
        if (++settledPolls_ >= kSteadyPolls) {
            poll_.stop();
        }
        return;
    }
    settledPolls_ = 0;
    if (corrections_ >= kMaxCorrections) {
        poll_.stop();
        return;
    }
    ++corrections_;
    PlaceWithFrame(frame);
}

bool CentredPlacement::StandsWhereItShould() const {
    // The window's own frame geometry, not the widget's: the widget keeps the frame it learnt at
    // its last move, which may be a half-built one, and the corrections to follow move nothing.
    return window_->windowHandle()->frameGeometry().topLeft() == outerTopLeft_ &&
           (!outerSize_ || window_->size() == clientSize_);
}

QRect CentredPlacement::AreaGeometry() const {
    const QScreen* screen = window_->screen();
    if (screen == nullptr) {
        return {};
    }
    return area_ == Area::Desktop ? screen->virtualGeometry() : screen->geometry();
}

void PlaceCentredOnDesktop(QWidget* window, QSize outerSize) {
    new PlaceOnFirstShow(window,
                         new CentredPlacement(window, CentredPlacement::Area::Desktop, outerSize));
}
