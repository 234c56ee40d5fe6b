// The program's one window: its controls, as the layout names them, and their handlers.
#pragma once

#include <QWidget>
#include <memory>

#include "board/usb_board.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TForm1;
}

// What the window does once its close handler returns; the handler may change it.
enum TCloseAction { caNone, caHide };

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Created by the layout, owned by the window.
    QPushButton* Button1;
    QPushButton* Button2;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPushButton* Button3;
    QPushButton* Button4;

    // The open and close commands, and closing the board with the window.
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void FormClose(QObject* Sender, TCloseAction& Action);
    // The port commands. EditKeyPress gets each typed character of Edit1 and Edit2 as an 8-bit
    // character before the field sees it; setting Key to 0 discards it (see edit_key_filter.h).
    void Button3Click(QObject* Sender);
    void EditKeyPress(QObject* Sender, char& Key);
    void Button4Click(QObject* Sender);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::TForm1> layout_;
};

// The one window, set by the entry function.
extern TForm1* Form1;
// The one board, closed until the user opens it; lives as long as the process.
extern UsbBoard Board;
