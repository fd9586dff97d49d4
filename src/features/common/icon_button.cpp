/*
 * Makes tool buttons from one shared setup in which the tooltip doubles as the accessible name;
 * one overload is flat and leaves the icon to the caller, the other shows a glyph of size 20 that
 * follows the palette's text colour.
 */
#include "features/common/icon_button.h"

#include <QToolButton>

namespace {

QToolButton *_namedButton(const QString &objectName, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

} // namespace

QToolButton *iconButton(const QString &objectName, const QString &tip, QWidget *parent)
{
    QToolButton *button = _namedButton(objectName, tip, parent);
    button->setAutoRaise(true);
    return button;
}

QToolButton *iconButton(const QString &objectName, Glyph glyph, const QString &tip, QWidget *parent)
{
    QToolButton *button = _namedButton(objectName, tip, parent);
    setGlyphIcon(button, glyph, 20, QPalette::Text);
    return button;
}
