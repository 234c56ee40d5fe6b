#include "window/tform1.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "board/mode_setting.h"
#include "ui_tform1.h"
#include "window/edit_key_filter.h"
#include "window/handler_guard.h"
#include "window/label_text.h"
#include "window/message_box.h"
#include "window/window_font.h"
#include "window/window_placement.h"

// Built during static initialisation, so the board is closed before anything can press a button.
UsbBoard Board;
TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : QWidget(parent), layout_(std::make_unique<Ui::TForm1>()) {
    layout_->setupUi(this);
    Button1 = layout_->Button1;
    Button2 = layout_->Button2;
    Label1 = layout_->Label1;
    Label2 = layout_->Label2;
    Edit1 = layout_->Edit1;
    Edit2 = layout_->Edit2;
    Button3 = layout_->Button3;
    Button4 = layout_->Button4;

    // A .ui font carries a single family and a point size; the window needs a fallback list and
    // a height in pixels.
    setFont(WindowFont());
    // In this face "PD" carries its ink 15.8 px past its pen position, and the layout gives its
    // label 15: the right 0.8 px of the D were cut at every scale, and at the scale factor 2 the
    // D's whole right stroke, which is crisp there.
    KeepLabelTextWhole(Label1);
    KeepLabelTextWhole(Label2);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // The layout's size is the window's outer size, frame included, as the window manager will
    // draw it; the client area is whatever is left inside the frame.
    PlaceCentredOnDesktop(this, size());

    const auto onClick = [this](QPushButton* button, void (TForm1::*handler)(QObject*)) {
        connect(button, &QPushButton::clicked, this, [this, button, handler] {
            CallShowingExceptions([&] { (this->*handler)(button); });
        });
    };
    onClick(Button1, &TForm1::Button1Click);
    onClick(Button2, &TForm1::Button2Click);
    onClick(Button3, &TForm1::Button3Click);
    onClick(Button4, &TForm1::Button4Click);

    auto* keyFilter =
        new EditKeyFilter([this](QObject* sender, char& key) { EditKeyPress(sender, key); }, this);
    Edit1->installEventFilter(keyFilter);
    Edit2->installEventFilter(keyFilter);
}

TForm1::~TForm1() = default;

void TForm1::closeEvent(QCloseEvent* event) {
    TCloseAction action = caHide;
    CallShowingExceptions([&] { FormClose(this, action); });
    event->setAccepted(action != caNone);
}

void TForm1::Button1Click(QObject* /*Sender*/) {
    // Pressing OpenUSB again opens the board again and sends the mode again. The handle held
    // before is closed silently once the new open is through, whatever its outcome: nothing
    // could refer to it afterwards, and every press would otherwise keep one more device open.
    const HANDLE previous = Board.handle;
    const HANDLE opened = Board.Open(kBoardDeviceName);
    if (previous != INVALID_HANDLE_VALUE) {
        Board.Close(previous);
    }
    Board.handle = opened;
    if (Board.handle == INVALID_HANDLE_VALUE) {
        ShowMessageBox(QStringLiteral("ボードが見つかりません"));
        return;
    }
    if (Board.SetMode(kOperatingMode) == -1) {
        ShowMessageBox(QStringLiteral("動作モード設定ができませんでした"));
    } else {
        ShowMessageBox(QStringLiteral("オープン完了"));
    }
}

void TForm1::Button2Click(QObject* /*Sender*/) {
    // Made even when nothing is open; the platform refuses the closed handle.
    if (Board.Close(Board.handle) != 0) {
        ShowMessageBox(QStringLiteral("クローズ完了"));
    } else {
        ShowMessageBox(QStringLiteral("デバイスクローズに失敗しました"));
    }
}

void TForm1::FormClose(QObject* /*Sender*/, TCloseAction& /*Action*/) {
    if (Board.handle == INVALID_HANDLE_VALUE) {
        return;
    }
    if (Board.Close(Board.handle) == 0) {
        ShowMessageBox(QStringLiteral("デバイスクローズに失敗しました"));
    }
}
