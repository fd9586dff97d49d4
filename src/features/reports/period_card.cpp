/*
 * Builds the period card as one row, with the texts taking the spare width, and hands back the
 * parts a caller fills in or connects.
 */
#include "features/reports/period_card.h"

#include "features/common/icons.h"
#include "features/common/labels.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PeriodCard periodCard(QWidget *parent)
{
    PeriodCard out;
    // The card belongs to the parent and the other parts to the card, so the pointers are good
    // only while it lives. The parent also supplies the glyph's colour and must not be null.
    out.card = new QFrame(parent);
    out.card->setObjectName(QStringLiteral("periodCard"));
    out.card->setProperty("card", true);
    auto *cardRow = new QHBoxLayout(out.card);
    cardRow->setContentsMargins(16, 12, 16, 12);
    cardRow->addWidget(makeGlyphLabel(Glyph::calendar, parent->palette().color(QPalette::Highlight), 24, out.card));
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Period"), out.card);
    QFont strong = title->font();
    strong.setWeight(QFont::DemiBold);
    title->setFont(strong);
    out.period = plainLabel(QStringLiteral("periodLabel"), out.card);
    texts->addWidget(title);
    texts->addWidget(out.period);
    cardRow->addLayout(texts, 1);
    out.change = new QPushButton(QStringLiteral("Change"), out.card);
    out.change->setObjectName(QStringLiteral("changePeriodButton"));
    out.change->setProperty("flat", true);
    // Otherwise Enter in a dialog could press this button.
    out.change->setAutoDefault(false);
    cardRow->addWidget(out.change);
    return out;
}
