#include "tests/window/window_wait.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Calls back after each event the watched object receives.
class EventWatch : public QObject {
public:
    EventWatch(QObject* watched, std::function<void()> onEvent) : onEvent_(std::move(onEvent)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* /*event*/) override {
        onEvent_();
        return false;
    }

private:
    std::function<void()> onEvent_;
};

QWindow* TopLevelWindow(QWidget* widget) { return widget->window()->windowHandle(); }

}  // namespace

bool WaitForWindowEvent(QWindow* window, const std::function<bool()>& done,
                        std::chrono::milliseconds bound) {
    if (window == nullptr) {
        return false;
    }
    if (done()) {
        return true;
    }
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The filter sees an event before the window handles it, and the handling may be what
    // satisfies done(): look once the event loop is back.
    bool lookPending = false;
    const EventWatch watch(window, [&] {
        if (lookPending) {
            return;
        }
        lookPending = true;
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                lookPending = false;
                if (done()) {
                    loop.quit();
                }
            },
            Qt::QueuedConnection);
    });
    deadline.start(bound);
    loop.exec();
    return done();
}

bool WaitForExposed(QWidget* widget) {
    QWindow* window = TopLevelWindow(widget);
    return WaitForWindowEvent(window, [window] { return window->isExposed(); });
}

bool WaitForActive(QWidget* widget) {
    QWindow* window = TopLevelWindow(widget);
    return WaitForWindowEvent(window, [window] { return window->isActive(); });
}

void LookAtMessageBoxWhile(const std::function<void()>& show,
                           const std::function<void(QMessageBox* box)>& look) {
    QTimer inspector;
    inspector.setInterval(10);
    QObject::connect(&inspector, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box->windowHandle() != nullptr && box->windowHandle()->isExposed()) {
            look(box);
        }
    });
    inspector.start();
    show();
    inspector.stop();
}
