#pragma once

#include "features/common/icons.h"

#include <QString>

class QToolButton;
class QWidget;

// A flat icon button whose tooltip is also its name for screen readers; the caller gives it its icon.
QToolButton *iconButton(const QString &objectName, const QString &tip, QWidget *parent);

// A tool button showing `glyph` in the text colour, with `tip` as its tooltip and its accessible name (a row's
// delete button, a title bar's action).
QToolButton *iconButton(const QString &objectName, Glyph glyph, const QString &tip, QWidget *parent = nullptr);
