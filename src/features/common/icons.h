#pragma once

#include <QColor>
#include <QIcon>
#include <QPalette>

class QAbstractButton;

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
    autoMode,
    lightMode,
    darkMode,
    check,
    info,
    palette,
    search,
    settings,
    help,
    eye,
    home,
    expandMore,
    expandLess,
    tune,
    receipt,
    cart,
    moneyIn,
    moneyOut,
    wallet,
    trendingUp,
    undo,
    redo,
    people,
    person,
    box,
    barChart,
    book,
    bank,
    factory,
    clipboard,
    clipboardCheck,
    tag,
    inbox,
    fileImport,
    truck,
    heart,
    list,
    notebook,
    banknote,
    restore,
    printer,
    key,
    logout,
    bluetooth,
    bluetoothAudio,
    refresh,
    close,
    checkCircle,
};

QIcon glyphIcon(Glyph glyph, const QColor &color, int size = 24);

// Gives `button` the glyph in its palette's `role` colour and redraws it whenever the palette or style
// changes, so the icon follows a new theme (a company's settings arrive after its first page is built).
void setGlyphIcon(QAbstractButton *button, Glyph glyph, int size = 24, QPalette::ColorRole role = QPalette::Highlight);
