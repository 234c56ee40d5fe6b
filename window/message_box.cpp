#include "window/message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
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

// A box sizes itself to its text; a short message would leave too little room in the title bar
// for the caption. The title bar's own font is the window manager's, so this is an estimate.
void KeepCaptionWhole(QMessageBox& box) {
    constexpr int kTitleBarButtonsWidth = 96;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return;
    }
    QFont captionFont = box.font();
    captionFont.setBold(true);
    const int width =
        QFontMetrics(captionFont).horizontalAdvance(box.windowTitle()) + kTitleBarButtonsWidth;
    grid->addItem(new QSpacerItem(width, 0), grid->rowCount(), 0, 1, grid->columnCount());
}

void ShowRealMessageBox(const QString& text) {
    ScreenCentredMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setFont(WindowFont());
    // Some styles give the standard OK button an icon of its own.
    box.addButton(QMessageBox::Ok)->setIcon(QIcon());
    KeepCaptionWhole(box);
    box.setWindowModality(Qt::ApplicationModal);
    // A caption and a close button, which answers like OK; nothing to minimise or maximise.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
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
