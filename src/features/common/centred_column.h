#pragma once

#include <QMargins>
#include <QString>

class QFrame;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// One column of at most `maxWidth` pixels centred in the width left, scrolled as a whole when taller than its
// place: the body of a settings-style page (ColumnPage) and of a form (FormPage).
struct CentredColumnStyle
{
    int maxWidth = 640;
    // Between the column's parts.
    int spacing = 8;
    // Round the column, inside the scrolled area.
    QMargins margins{16, 16, 16, 16};
    // The share of the width the column takes against 1 for each side, until it reaches `maxWidth`.
    int columnStretch = 8;
};

struct CentredColumn
{
    QScrollArea *scroll = nullptr;
    QWidget *column = nullptr;
    QVBoxLayout *body = nullptr;
};

// Adds the scrolled, centred column to `into` (stretched to take the height left) and hands back its parts.
CentredColumn centredColumn(QWidget *page, QVBoxLayout *into, const CentredColumnStyle &style = {});
// The same column for a place that takes a widget rather than a layout (a page's content, a stack): the caller
// puts `scroll` where it goes.
CentredColumn centredContent(QWidget *parent, const CentredColumnStyle &style = {});

// The tinted card that opens a settings-style page with a few sentences about it.
QFrame *introCard(const QString &objectName, const QString &text, QWidget *parent);
