#include "window/handler_guard.h"

#include <QString>
#include <exception>

#include "window/message_box.h"

bool CallShowingExceptions(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        ShowMessageBox(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowMessageBox(QString());
    }
    return false;
}
