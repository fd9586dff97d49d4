/*
 * Draws and measures report rows straight from the model's roles. paint takes space off one
 * rectangle step by step: the icon or avatar moves its left edge, the figure at the right claims
 * its width, and the title with its lines is elided into what remains. sizeHint works out the
 * height from the same roles without painting, so a change to paint's spacing has to be matched
 * there or text will be cut off.
 */
#include "features/common/report_rows.h"

#include "core/theme/app_theme.h"

#include <QIcon>
#include <QPainter>

QSize ReportRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFontMetrics fm(option.font);
    // paint draws just the title of a heading, so its other roles add no height.
    if (index.data(reportrows::headerRole).toBool())
        return {200, fm.height() + 14};
    const QString subtitle = index.data(reportrows::subtitleRole).toString();
    // One break makes two lines: "a\nb" gives 2.
    const int under = subtitle.isEmpty() ? 0 : int(subtitle.count(QLatin1Char('\n'))) + 1;
    const bool avatar = !index.data(reportrows::avatarRole).toString().isEmpty() ||
                        !index.data(reportrows::iconRole).value<QIcon>().isNull();
    // The lines under the title are measured at the full font height though painted smaller, which
    // leaves room for the 2 px gaps between them. With a font height of 16, two lines give 16 * 3
    // + 14 = 62.
    const int height = under > 0 ? fm.height() * (1 + under) + 14 : fm.height() + 16;
    // 48 less the 4 px that paint trims at top and bottom leaves 40, enough for the 36 px badge.
    return {200, std::max(height, avatar ? 48 : 0)};
}

void ReportRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto [selected, text, secondary] = paintBackground(painter, option, index);
    QFont base = option.font;
    QFont small = base;
    small.setPointSizeF(base.pointSizeF() * 0.86);
    QFont strong = base;
    strong.setWeight(index.data(reportrows::trailingBoldRole).toBool() ? QFont::Bold : QFont::DemiBold);
    const QFontMetrics fm(base), smallFm(small), strongFm(strong);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QRect r = option.rect.adjusted(14, 4, -14, -4);
    if (index.data(reportrows::headerRole).toBool()) {
        QFont heading = small;
        heading.setBold(true);
        painter->setFont(heading);
        painter->setPen(currentColorScheme().primary);
        painter->drawText(r, Qt::AlignLeft | Qt::AlignBottom, index.data(Qt::DisplayRole).toString());
        // This early return needs its own restore to balance the save above; it also leaves
        // headings without a divider.
        painter->restore();
        return;
    }
    const QIcon icon = index.data(reportrows::iconRole).value<QIcon>();
    if (!icon.isNull()) {
        const QRect box(r.left() + 6, r.center().y() - 12, 24, 24);
        icon.paint(painter, box);
        // QRect::right() is left + width - 1. In a row starting at 0 the icon box spans 20 to 43
        // and the text starts at 63, the same place as after a badge (14 to 49, plus 14), so
        // titles line up.
        r.setLeft(box.right() + 20);
    }
    const QString avatar = index.data(reportrows::avatarRole).toString();
    if (!avatar.isEmpty()) {
        const ColorScheme &scheme = currentColorScheme();
        const QRect circle(r.left(), r.center().y() - 18, 36, 36);
        painter->setPen(Qt::NoPen);
        painter->setBrush(scheme.primaryContainer);
        painter->drawEllipse(circle);
        QFont badge = base;
        badge.setWeight(QFont::DemiBold);
        painter->setFont(badge);
        painter->setPen(scheme.onPrimaryContainer);
        painter->drawText(circle, Qt::AlignCenter, avatar);
        r.setLeft(circle.right() + 14);
    }

    const QString trailing = index.data(reportrows::trailingRole).toString();
    const QString trailingSub = index.data(reportrows::trailingSubRole).toString();
    // The wider of the two texts sets the width for both. Without a main figure the width is 0 and
    // the smaller line is not drawn either.
    const int trailingWidth =
        trailing.isEmpty() ? 0
                           : std::max(strongFm.horizontalAdvance(trailing), smallFm.horizontalAdvance(trailingSub)) + 4;
    if (!trailing.isEmpty()) {
        const QColor colour = index.data(reportrows::trailingColorRole).value<QColor>();
        painter->setFont(strong);
        // On a selected row the colour from paintBackground wins over the model's, here and for
        // the other texts below.
        painter->setPen(selected || !colour.isValid() ? text : colour);
        // A lone figure uses the whole row height; a pair is centred as one block. With heights 16
        // and 13 the block is 31, so it starts 15 above the centre.
        const int top =
            trailingSub.isEmpty() ? r.top() : r.center().y() - (strongFm.height() + smallFm.height() + 2) / 2;
        const int height = trailingSub.isEmpty() ? r.height() : strongFm.height();
        painter->drawText(QRect(r.right() - trailingWidth, top, trailingWidth, height),
                          Qt::AlignRight | Qt::AlignVCenter, trailing);
        if (!trailingSub.isEmpty()) {
            const QColor subColour = index.data(reportrows::trailingSubColorRole).value<QColor>();
            painter->setFont(small);
            painter->setPen(selected || !subColour.isValid() ? secondary : subColour);
            painter->drawText(QRect(r.right() - trailingWidth, top + height + 2, trailingWidth, smallFm.height()),
                              Qt::AlignRight | Qt::AlignVCenter, trailingSub);
        }
    }
    // Keeps 12 px clear before the figure: 300 wide with a figure of 80 leaves 208. The floor of 0
    // stops a very narrow row from giving a negative width.
    const int width = std::max(0, r.width() - trailingWidth - 12);
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString subtitle = index.data(reportrows::subtitleRole).toString();
    painter->setFont(base);
    painter->setPen(text);
    if (subtitle.isEmpty()) {
        painter->drawText(QRect(r.left(), r.top(), width, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(title, Qt::ElideRight, width));
    } else {
        const QStringList under = subtitle.split(QLatin1Char('\n'));
        // Centres title and lines together: heights 16 and 13 with two lines make 16 + 2 * 15 =
        // 46, so the title starts 23 above the centre.
        const int top = r.center().y() - (fm.height() + int(under.size()) * (smallFm.height() + 2)) / 2;
        painter->drawText(QRect(r.left(), top, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(title, Qt::ElideRight, width));
        const QColor colour = index.data(reportrows::subtitleColorRole).value<QColor>();
        painter->setFont(small);
        painter->setPen(selected || !colour.isValid() ? secondary : colour);
        int y = top + fm.height() + 2;
        // split keeps empty parts, so a blank line still takes its step, as sizeHint counted it.
        for (const QString &line : under) {
            painter->drawText(QRect(r.left(), y, width, smallFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              smallFm.elidedText(line, Qt::ElideRight, width));
            y += smallFm.height() + 2;
        }
    }
    paintDivider(painter, option);
    painter->restore();
}
