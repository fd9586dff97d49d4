/*
 * Puts an icon label and two stacked labels into a new row that becomes the card's own layout, so
 * the card must not have one yet; the text column alone stretches.
 */
#include "features/common/glyph_row.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMargins>
#include <QVBoxLayout>

QHBoxLayout *glyphRow(QWidget *card, const QMargins &margins, Glyph glyph, const QColor &tint, QLabel *title,
                      QLabel *line)
{
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(margins);
    row->setSpacing(12);
    auto *icon = new QLabel(card);
    icon->setPixmap(glyphIcon(glyph, tint, 22).pixmap(22, 22));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    return row;
}
