#include "window/label_text.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace {

// Paints the label's text as QLabel paints plain text without a frame, in its contents rectangle
// widened to the left by the shift. A margin would do it, but Qt takes no negative margins.
class ShiftedLabelText : public QObject {
public:
    ShiftedLabelText(QLabel* label, int shift) : QObject(label), label_(label), shift_(shift) {
        label->installEventFilter(this);
        label->update();
    }
    int Shift() const { return shift_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != label_ || event->type() != QEvent::Paint) {
            return false;
        }
        QPainter painter(label_);
        label_->style()->drawItemText(&painter, label_->contentsRect().adjusted(-shift_, 0, 0, 0),
                                      static_cast<int>(QStyle::visualAlignment(
                                          label_->layoutDirection(), label_->alignment())),
                                      label_->palette(), label_->isEnabled(), label_->text(),
                                      label_->foregroundRole());
        return true;
    }

private:
    QLabel* label_;
    int shift_;
};

const ShiftedLabelText* ShiftedTextOf(const QLabel* label) {
    for (const QObject* child : label->children()) {
        if (const auto* shifted = dynamic_cast<const ShiftedLabelText*>(child)) {
            return shifted;
        }
    }
    return nullptr;
}

}  // namespace

void KeepLabelTextWhole(QLabel* label) {
    if (label->textFormat() != Qt::PlainText || label->frameWidth() != 0 ||
        ShiftedTextOf(label) != nullptr) {
        return;
    }
    QPainterPath outline;
    outline.addText(0, 0, label->font(), label->text());
    const QRectF ink = outline.boundingRect();
    const qreal overflow = ink.right() - label->contentsRect().width();
    // Whole pixels, so that the glyphs keep their place on the pixel grid at the scale factor 1.
    const int shift = static_cast<int>(std::min(std::ceil(overflow), std::floor(ink.left())));
    if (shift > 0) {
        new ShiftedLabelText(label, shift);
    }
}

int LabelTextShift(const QLabel* label) {
    const ShiftedLabelText* shifted = ShiftedTextOf(label);
    return shifted != nullptr ? shifted->Shift() : 0;
}
