#pragma once
// Labels on pages whose controls have fixed places, fitted to the fonts in
// use. The CJK fonts here have far more room above and below their glyphs
// than the designed 12-pixel lines, and a language file may bring a longer
// text or another font: a label keeps its left and top, grows right and
// down as far as its text (and a link's underline) needs, but never over
// another control, and stays under the controls beside it. A text that
// does not fit there may also take the free room before the label, up to
// the control on its left. A text that still does not fit is drawn in a
// smaller font, down to kMinLabelPixels, and shown whole in the label's
// tooltip when even that is too small.
class QLabel;
class QWidget;

inline constexpr int kMinLabelPixels = 8;

// Fits every label under `root` that has a place of its own: labels that
// wrap their text or stand in a layout are left to it.
void FitLabels(QWidget* root);

// Fits one label. The first fit remembers the label's place and font as
// its design; later fits (after its text or font changed) start from them.
void FitLabel(QLabel* label);
