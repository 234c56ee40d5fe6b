// The font of the window and of its message boxes.
#pragma once

#include <QFont>

// "ＭＳ Ｐゴシック", 12 pixels high, regular. No Linux machine has that family, so it falls back to
// IPAPGothic (same metrics), then to any installed proportional Japanese family: never to a
// family without the Japanese glyphs, which would draw boxes, nor to a fixed-pitch one. A glyph
// the chosen face lacks (only pasted text can bring one) is drawn as a box.
QFont WindowFont();
