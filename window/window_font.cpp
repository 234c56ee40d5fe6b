#include "window/window_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

constexpr int kPixelHeight = 12;

QStringList FamiliesInPreferenceOrder() {
    QStringList families{QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")};
    for (const QString& preferred : families) {
        if (QFontDatabase::hasFamily(preferred)) {
            return families;
        }
    }
    // Asking each family for its writing systems and pitch costs start-up time; only a machine
    // without either face pays it.
    for (const QString& family : QFontDatabase::families(QFontDatabase::Japanese)) {
        if (!QFontDatabase::isFixedPitch(family)) {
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
    // The chosen face draws every text of the window, so Qt need not line up fallback faces for
    // missing glyphs, which costs more start-up time than the rest of the window's text.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}
