// A label's text shown whole where the layout gives it less room than the text's ink takes.
#pragma once

class QLabel;

// The label keeps its place and size, as the layout has them. If its text's ink (the glyphs'
// outlines, as the font places them) runs past the label's right edge, the label draws its text
// further left, into the blank before the first glyph's ink (its left bearing): by whole pixels,
// as far as needed and as far as that blank goes. Call it once the label has its font and its
// plain text; it leaves a label with a frame alone.
void KeepLabelTextWhole(QLabel* label);

// How many pixels left of its contents the label draws its text; 0 where it was not moved.
int LabelTextShift(const QLabel* label);
