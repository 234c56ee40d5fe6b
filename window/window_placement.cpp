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
    const bool timedOut = ++polls_ >= kFramePollLimit;
    if (handle == nullptr || !window_->isVisible() || timedOut || MovedOrResizedByUser()) {
        poll_.stop();
        return;
    }
    // While the window manager reparents the window, Qt may read a half-built frame for a moment;
    // only margins that hold over a few polls are the frame's.
    const QMargins frame = handle->frameMargins();
    steadyPolls_ = frame == lastFrame_ ? steadyPolls_ + 1 : 0;
    lastFrame_ = frame;
    if (!frame.isNull() && steadyPolls_ >= kSteadyPolls) {
        poll_.stop();
        PlaceWithFrame(frame);
    }
}

// Until the frame is known, the window manager may put either the frame or the client area
// where it was asked to; anywhere else is the user's doing. So is another size, where the size
// is ours to give: a window that keeps its own size (a message box) may still settle it.
bool CentredPlacement::MovedOrResizedByUser() const {
    const bool resized = outerSize_ && window_->size() != clientSize_;
    return resized || (window_->frameGeometry().topLeft() != outerTopLeft_ &&
                       window_->geometry().topLeft() != outerTopLeft_);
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
