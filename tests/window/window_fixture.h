// A shown TForm1 on a scripted board behind "Ezusb-0", with its messages recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/device_calls.h"
#include "platform/device_names.h"
#include "tests/support/scripted_device.h"
#include "tests/window/window_wait.h"
#include "window/message_box.h"
#include "window/tform1.h"

// Polls the event loop until done() holds or the time is up; returns done().
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds bound = kWindowSystemBound) {
    return QTest::qWaitFor(done, static_cast<int>(bound.count()));
}

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        previousMessageBox_ =
            ReplaceMessageBox([this](const QString& text) { messages.push_back(text); });
        Board = UsbBoard();
        form = std::make_unique<TForm1>();
        Form1 = form.get();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(WaitForExposed(form.get()))
            << "window not exposed within " << kWindowSystemBound.count() << " ms (visible "
            << form->isVisible() << ", on " << QGuiApplication::platformName().toStdString() << ")";
    }

    void TearDown() override {
        form.reset();
        Form1 = nullptr;
        // A handle a test left open must not keep answering for the next test's board.
        board->refuseClose = false;
        if (Board.handle != INVALID_HANDLE_VALUE) {
            CloseHandle(Board.handle);
        }
        Board = UsbBoard();
        ReplaceMessageBox(previousMessageBox_);
    }

    // A press of the mouse, as the user would press the button.
    static void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // From now on nothing answers to "Ezusb-0".
    static void UnplugBoard() {
        ServeDeviceName("Ezusb-0", [](std::string_view) { return std::unique_ptr<Device>(); });
    }

    ServedScriptedBoard board;
    std::vector<QString> messages;
    std::unique_ptr<TForm1> form;

private:
    MessageBoxFunction previousMessageBox_;
};
