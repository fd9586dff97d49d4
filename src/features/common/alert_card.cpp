/*
 * Builds a warning card in one call, with a glyph beside a column of title and message; the card
 * belongs to `parent`.
 */
#include "features/common/alert_card.h"

#include "core/theme/app_theme.h"
#include "features/common/icons.h"
#include "features/common/labels.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QFrame *makeAlertCard(const QString &title, const QString &message, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("errorCard"));
    card->setProperty("alert", true);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    // Aligned to the top so the glyph stays beside the title when the message wraps. The error
    // colour is read once, when the card is made.
    row->addWidget(makeGlyphLabel(Glyph::warning, currentColorScheme().error, 22, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    auto *heading = plainLabel(QStringLiteral("errorTitle"), card);
    heading->setText(title);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    texts->addWidget(heading);
    auto *text = plainLabel(QStringLiteral("errorMessage"), card);
    text->setText(message);
    text->setWordWrap(true);
    texts->addWidget(text);
    // The stretch gives the texts the width the glyph leaves.
    row->addLayout(texts, 1);
    return card;
}
