/*
 * Supplies and paints the rows of a party list. The model turns each stored row into item roles,
 * and the delegate reads those roles back to lay out a row by hand: the avatar or arrow at the
 * left, the amount at the right, and the name and subtitle in what remains between them. The two
 * sides share only the role numbers and the integer form of the enums, so a change to either must
 * be made in both.
 */
#include "features/parties/party_rows.h"

#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "features/common/icons.h"

#include <QPainter>
#include <QPainterPath>

QVariant PartyRowsModel::data(const QModelIndex &index, int role) const
{
    // An index without a row gives an empty value for each role.
    const PartyRowView *row = rowAt(index);
    if (!row)
        return {};
    const PartyRowView &r = *row;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return r.name;
    case idRole:
        return QVariant::fromValue<qlonglong>(r.id);
    case subtitleRole:
        return r.subtitle;
    case mutedRole:
        return r.subtitleMuted;
    case amountRole:
        return r.amount;
    case toneRole:
        // Enums travel through QVariant as plain ints; paint() casts them back to Tone and
        // Leading.
        return int(r.tone);
    case noteRole:
        return r.note;
    case initialRole:
        return initial(r.name);
    case leadingRole:
        return int(r.leading);
    default:
        return {};
    }
}

QSize PartyRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QFontMetrics fm(option.font);
    // Two text lines plus 22 pixels, but at least 56: a font 15 high gives 52 and so 56, one 20
    // high gives 62.
    return {240, std::max(56, fm.height() * 2 + 22)};
}

void PartyRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ColorScheme &scheme = currentColorScheme();
    const auto [selected, text, secondary] = paintBackground(painter, option, index);
    QFont base = option.font;
    QFont small = base;
    small.setPointSizeF(base.pointSizeF() * 0.85);
    QFont bold = base;
    bold.setBold(true);
    const QFontMetrics fm(base);
    const QRect r = option.rect.adjusted(12, 6, -12, -6);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The avatar, or the arrow of a voucher.
    const auto leading = PartyRowView::Leading(index.data(PartyRowsModel::leadingRole).toInt());
    const int d = leading == PartyRowView::Leading::avatar ? 36 : 22;
    // Centred on the row: in a row 56 high starting at 0, r runs from 6 to 49 with its centre at
    // 27, so an avatar of 36 starts at 9.
    const QRect avatar(r.left(), r.center().y() - d / 2, d, d);
    if (leading == PartyRowView::Leading::avatar) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(scheme.primaryContainer);
        painter->drawEllipse(avatar);
        painter->setPen(scheme.onPrimaryContainer);
        painter->setFont(bold);
        painter->drawText(avatar, Qt::AlignCenter, index.data(PartyRowsModel::initialRole).toString());
    } else {
        const bool out = leading == PartyRowView::Leading::arrowOut;
        glyphIcon(out ? Glyph::arrowOutward : Glyph::arrowInward, out ? scheme.success : scheme.error, d)
            .paint(painter, avatar);
    }

    // The amount and its note, right-aligned.
    const QString amount = index.data(PartyRowsModel::amountRole).toString();
    const QString note = index.data(PartyRowsModel::noteRole).toString();
    const auto tone = PartyRowView::Tone(index.data(PartyRowsModel::toneRole).toInt());
    QColor amountColor = text;
    // A selected row keeps the text colour that came with its background, so the tone colours
    // apply to unselected rows only.
    if (!selected && tone == PartyRowView::Tone::good)
        amountColor = scheme.success;
    else if (!selected && tone == PartyRowView::Tone::bad)
        amountColor = scheme.error;
    // Short amounts share a minimum width of 90, so the names beside them are cut at the same
    // place; a wider amount takes room from the name.
    const int amountWidth = std::max(QFontMetrics(bold).horizontalAdvance(amount), 90) + 4;
    const int lineH = fm.height();
    const bool twoLines = !note.isEmpty();
    // With a line height of 16 and the centre at 27, one line starts at 19; two lines start at 11
    // and 27.
    const int amountTop = twoLines ? r.center().y() - lineH : r.center().y() - lineH / 2;
    painter->setFont(bold);
    painter->setPen(amountColor);
    const QRect amountRect(r.right() - amountWidth, amountTop, amountWidth, lineH);
    painter->drawText(amountRect, Qt::AlignRight | Qt::AlignVCenter, amount);
    if (twoLines) {
        painter->setFont(small);
        painter->drawText(amountRect.translated(0, lineH), Qt::AlignRight | Qt::AlignVCenter, note);
    }

    // Name and subtitle, elided before the amount.
    const int left = avatar.right() + 12;
    const int width = amountRect.left() - left - 12;
    const QString subtitle = index.data(PartyRowsModel::subtitleRole).toString();
    const int top = subtitle.isEmpty() ? r.center().y() - lineH / 2 : r.center().y() - lineH;
    painter->setFont(base);
    painter->setPen(text);
    painter->drawText(QRect(left, top, width, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                      fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
    if (!subtitle.isEmpty()) {
        painter->setFont(small);
        painter->setPen(index.data(PartyRowsModel::mutedRole).toBool() ? secondary : text);
        painter->drawText(QRect(left, top + lineH, width, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(small).elidedText(subtitle, Qt::ElideRight, width));
    }
    paintDivider(painter, option);
    painter->restore();
}

QListView *makePartyRowsView(PartyRowsModel *model, const QString &objectName, QWidget *parent)
{
    QListView *list = paintedRowList(objectName, model, parent);
    // A view does not take ownership of its delegate, so the list is made its parent.
    list->setItemDelegate(new PartyRowDelegate(list));
    // Without tracking, Qt sends mouse moves only while a button is held.
    list->setMouseTracking(true);
    return list;
}
