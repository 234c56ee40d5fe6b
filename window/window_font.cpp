#include "window/window_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

constexpr int kPixelHeight = 12;

QStringList FamiliesInPreferenceOrder() {
    QStringList families{QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")};
    for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese)) {
        if (!families.contains(family) && !QFontDatabase::isFixedPitch(family)) {
            families.append(family);
        }
    }
    return families;
}

}  // namespace

QFont WindowFont() {
    QFont font;
    font.setFamilies(FamiliesInPreferenceOrder());
    font.setPixelSize(kPixelHeight);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}
