#pragma once

#include <QColor>
#include <QIcon>

// Small line icons drawn in code, so the application needs no icon theme on any desktop.
enum class Glyph
{
    add,
    more,
    business,
    openInNew,
    rename,
    remove,
    back,
    swap,
};

QIcon glyphIcon(Glyph glyph, const QColor &color, int size = 24);
