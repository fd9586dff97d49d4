#pragma once

#include <QColor>
#include <QIcon>
#include <QPalette>

class QAbstractButton;
class QLabel;
class QWidget;

// The one icon set of the program: small line icons drawn in code, so it needs no icon theme on any
// desktop. Screens pick a Glyph and a colour from the theme (a palette role, or a role of
// currentColorScheme()); nothing else paints icons.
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
    lockReset,
    checkCircle,
    personAdd,
    chevronRight,
    copy,
    warning,
    menu,
    folder,
    newFolder,
    subLevel,
    lock,
    block,
    lightbulb,
    tree,
    bluetooth,
    bluetoothAudio,
    refresh,
    close,
    send,
    bell,
    calendar,
    zipFolder,
    arrowOutward,
    arrowInward,
    spreadsheet,
    save,
    attachment,
    pdf,
    cropRotate,
};

QIcon glyphIcon(Glyph glyph, const QColor &color, int size = 24);
// The glyph on a rounded badge of its own colour at low opacity (dashboard tiles, quick-access entries).
QIcon glyphBadge(Glyph glyph, const QColor &color, int size = 40);
// A fixed-size label showing the glyph.
QLabel *makeGlyphLabel(Glyph glyph, const QColor &color, int size, QWidget *parent);

// Gives `button` the glyph in its palette's `role` colour and redraws it whenever the palette or style
// changes, so the icon follows a new theme (a company's settings arrive after its first page is built).
void setGlyphIcon(QAbstractButton *button, Glyph glyph, int size = 24, QPalette::ColorRole role = QPalette::Highlight);
