// Every text of the window and of its message box shows whole at the scale factor the test runs
// at (QT_SCALE_FACTOR; ctest runs it at 1, 1.5 and 2 on a real X server).
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>

#include "tests/window/window_fixture.h"
#include "window/label_text.h"

namespace {

// Where a widget draws its text, in its own coordinates, and how it lines the text up there.
struct TextPlace {
    QRectF area;
    Qt::Alignment alignment;
};

TextPlace PlaceOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        const int margin = label->margin();
        return {QRectF(label->contentsRect().adjusted(margin - LabelTextShift(label), margin,
                                                      -margin, -margin)),
                label->alignment()};
    }
    // A button's text is centred inside its bevel.
    const auto* button = qobject_cast<const QPushButton*>(widget);
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return {QRectF(button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button)),
            Qt::AlignHCenter};
}

// The glyphs' outlines as the widget places them: neither the advance (it ends with the last
// glyph's blank right bearing) nor QFontMetrics::boundingRect (it rounds each glyph's box out to
// whole pixels) says what shows.
QRectF InkOf(const QWidget* widget, const TextPlace& place) {
    const QString text = widget->property("text").toString();
    const qreal advance = QFontMetricsF(widget->font()).horizontalAdvance(text);
    qreal pen = place.area.left();
    if (place.alignment & Qt::AlignHCenter) {
        pen += (place.area.width() - advance) / 2;
    } else if (place.alignment & Qt::AlignRight) {
        pen += place.area.width() - advance;
    }
    QPainterPath outline;
    outline.addText(pen, 0, widget->font(), text);
    return outline.boundingRect();
}

// Why the widget's text does not show whole, or nothing. The text is drawn within its area,
// and the widget paints nothing outside its own rectangle.
std::string CutOf(const QWidget* widget) {
    const TextPlace place = PlaceOf(widget);
    const QRectF ink = InkOf(widget, place);
    const QRectF shown = place.area.intersected(QRectF(widget->rect()));
    if (ink.left() >= shown.left() && ink.right() <= shown.right()) {
        return {};
    }
    return QStringLiteral(
               "%1 \"%2\": ink from x %3 to %4, shown from %5 to %6 (%7 wide, font %8 px)")
        .arg(widget->objectName(), widget->property("text").toString())
        .arg(ink.left(), 0, 'f', 2)
        .arg(ink.right(), 0, 'f', 2)
        .arg(shown.left())
        .arg(shown.right())
        .arg(widget->width())
        .arg(widget->font().pixelSize())
        .toStdString();
}

// The first column of device pixels that the label's text darkens, as the label paints itself.
int FirstInkColumn(QWidget* label) {
    const QImage painted = label->grab().toImage();
    const QRgb background = painted.pixel(0, 0);  // above the glyphs
    for (int x = 0; x < painted.width(); ++x) {
        for (int y = 0; y < painted.height(); ++y) {
            if (painted.pixel(x, y) != background) {
                return x;
            }
        }
    }
    return -1;
}

// The labels and buttons of a window, by their texts.
std::vector<QWidget*> TextWidgetsOf(QWidget* window) {
    std::vector<QWidget*> widgets;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if ((qobject_cast<QLabel*>(widget) || qobject_cast<QPushButton*>(widget)) &&
            widget->isVisible() && !widget->property("text").toString().isEmpty()) {
            widgets.push_back(widget);
        }
    }
    return widgets;
}

using TextFit = WindowFixture;

TEST_F(TextFit, RunsAtTheScaleFactorItWasGiven) {
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(form->devicePixelRatioF(), scale.toDouble());
}

TEST_F(TextFit, EveryLabelAndButtonOfTheWindowShowsItsTextWhole) {
    const std::vector<QWidget*> widgets = TextWidgetsOf(form.get());
    EXPECT_EQ(widgets.size(), 6u);  // PB, PD and the four buttons
    for (QWidget* widget : widgets) {
        EXPECT_EQ(CutOf(widget), "");
        // The text is where the labels' pixels have it: the place above is no assumption.
        if (qobject_cast<QLabel*>(widget) != nullptr) {
            const QRectF ink = InkOf(widget, PlaceOf(widget));
            EXPECT_EQ(FirstInkColumn(widget),
                      static_cast<int>(std::floor(ink.left() * widget->devicePixelRatioF())))
                << widget->objectName().toStdString();
        }
    }
}

TEST_F(TextFit, TheMessageBoxShowsEachMessageWhole) {
    ReplaceMessageBox({});
    const QString texts[] = {
        QStringLiteral("ボードが見つかりません"),
        QStringLiteral("動作モード設定ができませんでした"),
        QStringLiteral("オープン完了"),
        QStringLiteral("クローズ完了"),
        QStringLiteral("デバイスクローズに失敗しました"),
        QStringLiteral("出力値設定が異常です（PB）"),
        QStringLiteral("出力値設定が異常です（PD）"),
        QStringLiteral("5A"),  // what PA Read shows
    };
    for (const QString& message : texts) {
        SCOPED_TRACE(message.toStdString());
        std::vector<std::string> cuts;
        std::size_t looked = 0;
        const auto look = [&](QMessageBox* box) {
            for (const QWidget* widget : TextWidgetsOf(box)) {
                ++looked;
                if (std::string cut = CutOf(widget); !cut.empty()) {
                    cuts.push_back(std::move(cut));
                }
            }
            box->done(QMessageBox::Ok);
        };
        LookAtMessageBoxWhile([&] { ShowMessageBox(message); }, look);
        EXPECT_EQ(looked, 2u);  // the message and OK
        EXPECT_EQ(cuts, std::vector<std::string>());
    }
}

}  // namespace
