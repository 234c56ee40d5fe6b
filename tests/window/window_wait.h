// Waiting for what the window system does to a window: by its events, with a bound.
#pragma once

#include <chrono>
#include <functional>

class QMessageBox;
class QWidget;
class QWindow;

// Long enough for a window manager on a loaded machine and well inside every test's time limit.
// A wait that succeeds ends at the event that satisfies it, so the bound costs nothing then.
inline constexpr std::chrono::milliseconds kWindowSystemBound{10000};

// Runs the event loop until done() holds, looking again each time the window has handled an
// event; false if the bound passes first.
bool WaitForWindowEvent(QWindow* window, const std::function<bool()>& done,
                        std::chrono::milliseconds bound = kWindowSystemBound);

// The widget's top-level window is shown on the screen (mapped and exposed).
bool WaitForExposed(QWidget* widget);
// The widget's top-level window has the keyboard focus of the window system.
bool WaitForActive(QWidget* widget);

// Runs show, which opens a modal message box and waits in it, and meanwhile hands the box to look
// every 10 ms once the box is on the screen, until look closes it. Polling finds a box however
// late it comes, so no box can leave a test hanging.
void LookAtMessageBoxWhile(const std::function<void()>& show,
                           const std::function<void(QMessageBox* box)>& look);
