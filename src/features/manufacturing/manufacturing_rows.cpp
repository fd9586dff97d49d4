#include "features/manufacturing/manufacturing_rows.h"

#include "features/common/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QLabel *makeToneBadge(Glyph glyph, StatusTone tone, QWidget *parent)
{
    const ChipColors colors = chipColors(tone);
    constexpr int size = 36;
    QLabel *badge = makeGlyphLabel(glyph, colors.fg, 20, parent);
    badge->setObjectName(QStringLiteral("rowBadge"));
    badge->setFixedSize(size, size);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(colors.bg.name()).arg(size / 2));
    return badge;
}

QWidget *makeListRow(QLabel *badge, const QString &title, const QString &subtitle, QWidget *trailing,
                     QLabel **titleLabel, QLabel **subtitleLabel)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("listRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    if (badge) {
        badge->setParent(row);
        layout->addWidget(badge);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *top = plainLabel(QStringLiteral("rowTitle"), row);
    QFont semi = top->font();
    semi.setWeight(QFont::DemiBold);
    top->setFont(semi);
    top->setText(title);
    top->setToolTip(title);
    texts->addWidget(top);
    QLabel *bottom = plainLabel(QStringLiteral("rowSubtitle"), row, "secondary");
    bottom->setText(subtitle);
    texts->addWidget(bottom);
    layout->addLayout(texts, 1);
    if (trailing) {
        trailing->setParent(row);
        layout->addWidget(trailing);
    }
    if (titleLabel)
        *titleLabel = top;
    if (subtitleLabel)
        *subtitleLabel = bottom;
    return row;
}
