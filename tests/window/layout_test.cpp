// The window as the user meets it, read back from the live widgets.
#include <QAccessible>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "tests/window/window_fixture.h"

namespace {

QString TextOf(const QWidget* widget) { return widget->property("text").toString(); }

struct ControlRow {
    const char* name;
    const char* className;
    QRect geometry;  // in client coordinates
    const char* text;
};

// The layout table, control by control, in the order the window creates them.
const ControlRow kControls[] = {
    {"Label1", "QLabel", {72, 92, 15, 12}, "PB"},
    {"Label2", "QLabel", {172, 92, 15, 12}, "PD"},
    {"Button1", "QPushButton", {36, 32, 97, 49}, "OpenUSB"},
    {"Button2", "QPushButton", {156, 32, 97, 49}, "CloseUSB"},
    {"Edit1", "QLineEdit", {56, 108, 61, 20}, "0"},
    {"Edit2", "QLineEdit", {160, 108, 61, 20}, "0"},
    {"Button3", "QPushButton", {112, 144, 65, 25}, "転送"},
    {"Button4", "QPushButton", {116, 192, 61, 25}, "PA Read"},
};

using Layout = WindowFixture;

TEST_F(Layout, EveryControlStandsWhereTheTableSaysWithItsText) {
    QStringList created;
    for (const QObject* child : form->children()) {
        if (child->isWidgetType()) {
            created.append(child->objectName());
        }
    }
    QStringList expected;
    for (const ControlRow& row : kControls) {
        expected.append(QString::fromLatin1(row.name));
        SCOPED_TRACE(row.name);
        const auto* widget = form->findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), row.className);
        EXPECT_EQ(widget->geometry(), row.geometry);
        EXPECT_TRUE(widget->isVisible());
        EXPECT_TRUE(widget->isEnabled());
        EXPECT_EQ(TextOf(widget), QString::fromUtf8(row.text));
    }
    EXPECT_EQ(created, expected);  // creation order is also the stacking order
    EXPECT_EQ(form->windowTitle(), QStringLiteral("EZ-USB/FX2 コントロールサンプル"));
    // The handlers reach the controls through the window's own members.
    EXPECT_EQ(form->Button1, form->findChild<QPushButton*>("Button1"));
    EXPECT_EQ(form->Edit2, form->findChild<QLineEdit*>("Edit2"));
    EXPECT_EQ(form->Label1, form->findChild<QLabel*>("Label1"));
}

TEST_F(Layout, TabVisitsTheControlsInTabOrderAndShiftTabGoesBack) {
    ASSERT_TRUE(WaitForActive(form.get()));
    const QWidget* order[] = {form->Button1, form->Button2, form->Edit1,
                              form->Edit2,   form->Button3, form->Button4};
    EXPECT_EQ(QApplication::focusWidget(), form->Button1);
    for (std::size_t step = 1; step <= std::size(order); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[step % std::size(order)]) << "Tab " << step;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->Button4);
}

TEST_F(Layout, TheFontDrawsTheJapaneseTextsTwelvePixelsHighInAProportionalJapaneseFace) {
    const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
    const QString texts = form->windowTitle() + form->Button3->text() +
                          QStringLiteral("ボードが見つかりません動作モード設定ができませんでした") +
                          QStringLiteral("オープン完了デバイスクローズに失敗しましたクローズ完了") +
                          QStringLiteral("出力値設定が異常です（PB）（PD）");
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        const auto* widget = form->findChild<QWidget*>(QString::fromLatin1(row.name));
        const QFontInfo used(widget->font());
        EXPECT_TRUE(japanese.contains(used.family())) << used.family().toStdString();
        EXPECT_FALSE(used.fixedPitch());
        EXPECT_EQ(used.pixelSize(), 12);
        EXPECT_FALSE(used.bold() || used.italic() || used.underline() || used.strikeOut());
        const QFontMetrics metrics(widget->font());
        for (const QChar character : texts) {
            EXPECT_TRUE(metrics.inFont(character)) << QString(character).toStdString();
        }
    }
    // Where the metric-compatible face is installed, the labels' text fits their 15 pixels.
    if (QFontInfo(form->Label1->font()).family() == QStringLiteral("IPAPGothic")) {
        EXPECT_EQ(QFontMetrics(form->Label1->font()).horizontalAdvance(QStringLiteral("PB")), 15);
    }
}

TEST_F(Layout, TheClientAreaIsPaintedInTheButtonFaceColour) {
    const QImage painted = form->grab().toImage();
    const QColor buttonFace = form->palette().color(QPalette::Button);
    EXPECT_EQ(painted.pixelColor(2, 2), buttonFace);
    EXPECT_EQ(painted.pixelColor(painted.width() - 3, painted.height() - 3), buttonFace);
    EXPECT_EQ(form->palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::WindowText));
}

TEST_F(Layout, AccessibilityNamesEveryControlByItsCaptionAndTheFieldsByTheirLabels) {
    const auto name = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    EXPECT_EQ(name(form.get()), form->windowTitle());
    for (QWidget* widget :
         {static_cast<QWidget*>(form->Button1), static_cast<QWidget*>(form->Button2),
          static_cast<QWidget*>(form->Button3), static_cast<QWidget*>(form->Button4),
          static_cast<QWidget*>(form->Label1), static_cast<QWidget*>(form->Label2)}) {
        EXPECT_EQ(name(widget), TextOf(widget)) << widget->objectName().toStdString();
    }
    EXPECT_EQ(name(form->Edit1), QStringLiteral("PB"));
    EXPECT_EQ(name(form->Edit2), QStringLiteral("PD"));
    form->Edit1->setText(QStringLiteral("1F"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form->Edit1)->text(QAccessible::Value),
              QStringLiteral("1F"));
}

}  // namespace
