// The entry function: the application, its one window and the message loop.
#include <QApplication>
#include <memory>

#include "window/handler_guard.h"
#include "window/tform1.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Lets the desktop match the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.fx2control.Fx2Control"));
    std::unique_ptr<TForm1> form;
    CallShowingExceptions([&] {
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        Form1->show();
        QApplication::exec();
    });
    Form1 = nullptr;
    return 0;
}
