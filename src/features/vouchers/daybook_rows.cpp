/*
 * Turns the day-book rows held by the model into painted list rows. The model answers each role
 * from one DaybookRow together with the settings and options last given to setLook, and builds the
 * texts on request instead of storing them. The delegate reads those roles while painting and
 * places everything from the row's rectangle, right side first, so that the title gets the width
 * that is left.
 */
#include "features/vouchers/daybook_rows.h"

#include "core/format/format.h"
#include "core/invoice/numbering.h"
#include "core/theme/app_theme.h"
#include "core/vouchers/voucher_label.h"
#include "data/database/parties/party_queries.h"
#include "features/common/icons.h"
#include "services/vouchers/daybook.h"

#include <QPainter>

void DaybookRowsModel::setLook(const SettingsMap &settings, const DaybookDisplayOptions &options)
{
    m_settings = settings;
    m_options = options;
    // An empty model has no last row: rowCount() - 1 would be -1 and the range invalid. No roles
    // are named in the signal, so views treat all of them as changed.
    if (!m_rows.empty())
        emit dataChanged(index(0), index(rowCount() - 1));
}

QVariant DaybookRowsModel::data(const QModelIndex &index, int role) const
{
    // An index without a row gives an empty QVariant, which the delegate reads as an empty text or
    // false.
    const DaybookRow *row = rowAt(index);
    if (!row)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return voucherTitle(row->voucher, m_settings);
    case subtitleRole:
        return daybookSubtitle(*row, m_options);
    case amountRole:
        return inr(row->voucher.total);
    case cancelledRole:
        return row->voucher.status == QLatin1String("cancelled");
    case moneyInRole:
        return daybookIsMoneyIn(row->voucher.type);
    default:
        return {};
    }
}

QSize DaybookRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QFontMetrics fm(option.font);
    // Two text lines and 20 pixels of padding, but at least 56: a font height of 16 gives 52,
    // raised to 56, and a height of 20 gives 60.
    return {320, std::max(56, fm.height() * 2 + 20)};
}

QRect DaybookRowDelegate::menuRect(const QRect &row)
{
    return QRect(row.right() - 40, row.top(), 36, row.height());
}

void DaybookRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const RowInk ink = paintBackground(painter, option, index);
    const ColorScheme &scheme = currentColorScheme();
    const bool cancelled = index.data(DaybookRowsModel::cancelledRole).toBool();
    const bool moneyIn = index.data(DaybookRowsModel::moneyInRole).toBool();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect.adjusted(12, 6, -8, -6);

    const int avatar = 40;
    const QRect circle(r.left(), r.center().y() - avatar / 2, avatar, avatar);
    // Cancelled is tested before the direction, here and for the glyph, so a cancelled receipt is
    // grey and not green.
    const QColor tone = cancelled ? ink.secondary : (moneyIn ? scheme.success : scheme.error);
    QColor fill = tone;
    fill.setAlphaF(0.16f);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawEllipse(circle);
    const Glyph glyph = cancelled ? Glyph::block : (moneyIn ? Glyph::arrowInward : Glyph::arrowOutward);
    glyphIcon(glyph, tone, 20).paint(painter, circle.adjusted(10, 10, -10, -10));

    // The menu button and the amount on the right.
    const QRect menu = menuRect(option.rect);
    const QColor buttonInk = ink.selected ? ink.text : option.palette.color(QPalette::ButtonText);
    glyphIcon(Glyph::more, buttonInk, 20).paint(painter, QRect(menu.left() + 8, menu.center().y() - 10, 20, 20));
    const QFont base = option.font;
    QFont strong = base;
    strong.setWeight(QFont::DemiBold);
    strong.setStrikeOut(cancelled);
    const QString amount = index.data(DaybookRowsModel::amountRole).toString();
    // Measured in the semi-bold font the amount is drawn in; the base font would give too narrow a
    // box.
    const int amountWidth = QFontMetrics(strong).horizontalAdvance(amount) + 4;
    const QRect amountRect(menu.left() - amountWidth - 6, r.top(), amountWidth, r.height());
    painter->setFont(strong);
    painter->setPen(cancelled ? ink.secondary : ink.text);
    painter->drawText(amountRect, Qt::AlignRight | Qt::AlignVCenter, amount);

    // Title and second line between them, elided.
    const int left = circle.right() + 14;
    const int width = amountRect.left() - left - 12;
    const int lineH = QFontMetrics(base).height();
    // The two lines sit around the row's centre. With the centre at 30 and a line height of 16,
    // the title starts at 13 and the second line at 31.
    const int top = r.center().y() - lineH - 1;
    QFont titleFont = base;
    titleFont.setStrikeOut(cancelled);
    painter->setFont(titleFont);
    painter->setPen(cancelled ? ink.secondary : ink.text);
    painter->drawText(QRect(left, top, width, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(titleFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
    QFont small = base;
    small.setPointSizeF(base.pointSizeF() * 0.88);
    painter->setFont(small);
    painter->setPen(ink.secondary);
    painter->drawText(QRect(left, top + lineH + 2, width, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(small).elidedText(index.data(DaybookRowsModel::subtitleRole).toString(),
                                                     Qt::ElideRight, width));
    // Restored first, so the divider is drawn without this row's pen, font and antialiasing.
    painter->restore();
    paintDivider(painter, option);
}
