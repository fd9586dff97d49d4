#pragma once

#include "features/common/icons.h"

class QColor;
class QHBoxLayout;
class QLabel;
class QMargins;
class QWidget;

// The row of a card that leads with a glyph: the glyph in `tint` at 22 px, then `title` over `line` taking the
// spare width, inside `margins`. Gives the row, for what a card adds at its right (a menu button).
QHBoxLayout *glyphRow(QWidget *card, const QMargins &margins, Glyph glyph, const QColor &tint, QLabel *title,
                      QLabel *line);
