#include "window/message_box.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

#include "window/window_font.h"
#include "window/window_placement.h"

namespace {

// A dialog centres itself on its parent; this one belongs in the middle of the screen.
class ScreenCentredMessageBox : public QMessageBox {
public:
    explicit ScreenCentredMessageBox(QWidget* parent)
        : QMessageBox(parent),
          placement_(new CentredPlacement(this, CentredPlacement::Area::Screen, std::nullopt)) {}

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // settles the box's size
        placement_->Place();
    }

private:
    CentredPlacement* placement_;
};

void ShowRealMessageBox(const QString& text) {
    ScreenCentredMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    QFont font = box.font();
    font.setFamilies(WindowFont().families());
    box.setFont(font);
    // Some styles give the standard OK button an icon of its own.
    box.addButton(QMessageBox::Ok)->setIcon(QIcon());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

MessageBoxFunction& CurrentMessageBox() {
    static MessageBoxFunction function = ShowRealMessageBox;
    return function;
}

}  // namespace

void ShowMessageBox(const QString& text) { CurrentMessageBox()(text); }

MessageBoxFunction ReplaceMessageBox(MessageBoxFunction function) {
    if (!function) {
        function = ShowRealMessageBox;
    }
    return std::exchange(CurrentMessageBox(), std::move(function));
}
