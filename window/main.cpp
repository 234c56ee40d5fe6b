// The entry function: the command line, the application, its one window and the message loop.
#include <QApplication>
#include <cstdio>
#include <memory>

#include "driver/ezusb_driver.h"
#include "driver/reason_output.h"
#include "platform/device_names.h"
#include "window/command_line.h"
#include "window/handler_guard.h"
#include "window/tform1.h"

namespace {

QStringList ArgumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

}  // namespace

int main(int argc, char* argv[]) {
    const CommandLine commandLine = ParseCommandLine(ArgumentsOf(argc, argv));
    switch (commandLine.action) {
        case CommandLine::Action::Run:
            break;
        case CommandLine::Action::ShowHelp:
        case CommandLine::Action::ShowVersion:
            std::fputs(commandLine.text.toLocal8Bit().constData(), stdout);
            return 0;
        case CommandLine::Action::Fail:
            std::fputs(commandLine.text.toLocal8Bit().constData(), stderr);
            return 2;
    }
    // "Ezusb-N" is served by the USB driver. The window keeps opening "Ezusb-0"; the driver is
    // told which board that name stands for. Why a command failed goes to standard error.
    ServeNumberedDeviceNames("Ezusb-", EzusbDriver(commandLine.board));
    SendReasonsToStandardError();
    // The one name the desktop knows the program by: the message boxes' caption, the window
    // class (so the desktop entry's StartupWMClass finds the window), the menu entry and the
    // software centre's listing. The window's own caption is set by the window.
    QCoreApplication::setApplicationName(QStringLiteral("FX2 Control"));
    QApplication application(argc, argv);
    // Lets the desktop match the window to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.fx2control.Fx2Control"));
    std::unique_ptr<TForm1> form;
    // A window that could not be built is shown as the error it raised, and the program then
    // fails: whoever started it must not take it for a normal end.
    const bool built = CallShowingExceptions([&] {
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        Form1->show();
    });
    if (built) {
        CallShowingExceptions([] { QApplication::exec(); });
    }
    Form1 = nullptr;
    return built ? 0 : 1;
}
