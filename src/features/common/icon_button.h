#pragma once

#include "features/common/icons.h"

#include <QString>
#include <QToolButton>

class QWidget;

// A tool button showing `glyph` in the text colour, with `tip` as its tooltip and its accessible name (a row's
// delete button, a title bar's action).
inline QToolButton *iconButton(const QString &objectName, Glyph glyph, const QString &tip, QWidget *parent = nullptr)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    setGlyphIcon(button, glyph, 20, QPalette::Text);
    return button;
}
