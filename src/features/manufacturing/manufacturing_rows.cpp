/*
 * Builds the round badge and the row layout that the manufacturing lists share, leaving the label
 * and row widgets themselves to the common helpers.
 */
#include "features/manufacturing/manufacturing_rows.h"

#include "features/common/labels.h"
#include "features/common/list_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QLabel *makeToneBadge(Glyph glyph, StatusTone tone, QWidget *parent)
{
    const ChipColors colors = chipColors(tone);
    constexpr int size = 36;
    QLabel *badge = makeGlyphLabel(glyph, colors.fg, 20, parent);
    badge->setObjectName(QStringLiteral("rowBadge"));
    badge->setFixedSize(size, size);
    badge->setAlignment(Qt::AlignCenter);
    // A radius of half the side makes the square a circle: 36 / 2 gives 18px.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(colors.bg.name()).arg(size / 2));
    return badge;
}

QWidget *makeListRow(QLabel *badge, const QString &title, const QString &subtitle, QWidget *trailing,
                     QLabel **titleLabel, QLabel **subtitleLabel)
{
    // The common row takes a list of trailing widgets, so null becomes an empty list.
    return listRow(badge, title, subtitle, trailing ? QList<QWidget *>{trailing} : QList<QWidget *>{}, titleLabel,
                   subtitleLabel);
}
