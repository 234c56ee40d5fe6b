#include "window/window_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

constexpr int kPixelHeight = 12;

QStringList FamiliesInPreferenceOrder() {
    QStringList families{QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")};
    // By the installed names only: hasFamily() would ask fontconfig for aliases as well, which
    // costs start-up time and finds no Japanese face that the list below would not.
    const QStringList installed = QFontDatabase::families();
    for (const QString& preferred : families) {
        if (installed.contains(preferred)) {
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
    // missing glyphs; and neither Latin nor Japanese text needs shaping, which the platform's
    // own text output never did (no kerning, no ligatures). Both cost start-up time.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferNoShaping));
    return font;
}
