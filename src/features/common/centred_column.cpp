/*
 * Centres a column by placing it between two stretches in a host row, then wraps the host in a
 * scroll area. centredColumn gets all of this from centredContent and only adds the scroll area to
 * the caller's layout.
 */
#include "features/common/centred_column.h"

#include "features/common/scrolled.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

CentredColumn centredColumn(QWidget *page, QVBoxLayout *into, const CentredColumnStyle &style)
{
    const CentredColumn out = centredContent(page, style);
    into->addWidget(out.scroll, 1);
    return out;
}

CentredColumn centredContent(QWidget *parent, const CentredColumnStyle &style)
{
    CentredColumn out;
    auto *host = new QWidget;
    auto *hostRow = new QHBoxLayout(host);
    hostRow->setContentsMargins(style.margins);
    out.column = new QWidget(host);
    out.column->setMaximumWidth(style.maxWidth);
    out.body = new QVBoxLayout(out.column);
    out.body->setContentsMargins(0, 0, 0, 0);
    out.body->setSpacing(style.spacing);
    // By the default style the stretches are 1, 8 and 1: of 700 free pixels the column takes 560,
    // while of 1000 its share of 800 is cut to 640 and each side gets 180.
    hostRow->addStretch(1);
    hostRow->addWidget(out.column, style.columnStretch);
    hostRow->addStretch(1);
    out.scroll = scrolledArea(host, parent);
    return out;
}

QFrame *introCard(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setProperty("card", true);
    card->setProperty("selected", true);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    auto *label = new QLabel(text, card);
    // Without wrapping, the longest line would set the card's minimum width.
    label->setWordWrap(true);
    row->addWidget(label);
    return card;
}
