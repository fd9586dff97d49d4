/*
 * Holds a filtered, display-ready copy of the items and paints it as two-line rows with buttons.
 * The setters store raw rows, stock, groups and filter; apply() joins them into m_shown, which is
 * what rowCount() and data() expose. The delegate reads the rows back through roles. Painting,
 * tooltips and hit tests all take the button places from actionRect(), which follows the order
 * given by _actions(), so what is drawn and what is hit agree.
 */
#include "features/items/item_rows.h"

#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "features/common/icons.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kButton = 30; // one row button
constexpr int kButtonGap = 2;
constexpr int kMark = 22; // the low-stock mark

// The buttons of a row from the right edge inwards.
QList<ItemRowDelegate::Action> _actions(const QModelIndex &index)
{
    QList<ItemRowDelegate::Action> actions;
    // Without Delete the other buttons move outwards: Edit then takes the right edge.
    if (index.data(ItemListModel::editableRole).toBool())
        actions << ItemRowDelegate::deleteAction;
    // Every row has these two, so the list is never empty and last() may be called on it.
    actions << ItemRowDelegate::editAction << ItemRowDelegate::ledgerAction;
    if (index.data(ItemListModel::hasVariantsRole).toBool())
        actions << ItemRowDelegate::breakdownAction;
    return actions;
}

} // namespace

// ---- model

void ItemListModel::setItems(std::vector<StockSummaryRow> rows)
{
    // m_stock is left alone, so a fresh list of names keeps showing the stock last known for each
    // id.
    m_rows = std::move(rows);
    m_hasItems = true;
}

void ItemListModel::setSummary(const std::vector<StockSummaryRow> &rows)
{
    m_rows = rows;
    m_stock.clear();
    m_stock.reserve(qsizetype(rows.size()));
    for (const StockSummaryRow &row : rows)
        m_stock.insert(row.id, row.stock);
    m_hasItems = true;
    m_stockKnown = true;
}

void ItemListModel::setGroups(std::vector<ItemGroup> groups)
{
    m_groups = std::move(groups);
    m_groupNames.clear();
    for (const ItemGroup &g : m_groups)
        if (!m_groupNames.contains(g.id))
            m_groupNames.insert(g.id, g.name);
}

void ItemListModel::setGroupMap(const ItemIdMap &map)
{
    m_groupOf.clear();
    m_groupOf.reserve(qsizetype(map.size()));
    for (const auto &[item, group] : map.entries())
        m_groupOf.insert(item, group);
}

void ItemListModel::setFilter(const QString &search, const std::optional<QString> &group)
{
    // Lowered once here and compared with lowered names in apply(): " Sh " becomes "sh" and finds
    // "Shirt".
    m_search = search.trimmed().toLower();
    m_group = group;
}

void ItemListModel::setEditable(bool editable)
{
    m_editable = editable;
}

// Searches all items, also those the filter hides. The pointer goes into m_rows and is invalid
// after the next setItems() or setSummary().
const StockSummaryRow *ItemListModel::item(int64_t id) const
{
    for (const StockSummaryRow &row : m_rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

// Knows only the rows apply() has let through; -1 for an item that is filtered out.
int ItemListModel::rowOf(int64_t id) const
{
    for (size_t i = 0; i < m_shown.size(); ++i)
        if (m_shown[i].id == id)
            return int(i);
    return -1;
}

void ItemListModel::apply()
{
    std::vector<Display> shown;
    shown.reserve(m_rows.size());
    // A copy, because the known stock is written into it below for qty() and isLowStock().
    for (StockSummaryRow row : m_rows) {
        if (!m_search.isEmpty() && !row.name.toLower().contains(m_search))
            continue;
        // An item missing from the map gets an empty group, which is what the filter for items
        // without a group compares with.
        const QString group = m_groupOf.value(row.id);
        if (m_group && group != *m_group)
            continue;
        Display d;
        d.id = row.id;
        d.name = row.name;
        d.hasVariants = row.hasVariants;
        const auto stock = m_stock.constFind(row.id);
        // Until an item's stock is known its low flag stays false, so no warning is shown too
        // early. With a minimum of 5, a stock of 5 is low and 5.5 is not.
        if (stock != m_stock.constEnd()) {
            row.stock = *stock;
            d.subtitle = QStringLiteral("Stock: ") + qty(row.stock) + QLatin1Char(' ') + row.unit;
            d.low = isLowStock(row);
        } else {
            d.subtitle = QStringLiteral("Stock: …");
        }
        // A group id without a known name still counts for the filter but adds nothing to the
        // subtitle.
        if (const auto name = m_groupNames.constFind(group); !group.isEmpty() && name != m_groupNames.constEnd())
            d.subtitle += QStringLiteral(" · ") + *name;
        shown.push_back(std::move(d));
    }
    if (shown == m_shown)
        return;
    // A reset makes views drop their selection and current row, so it is kept for a changed set or
    // order of ids. A new stock figure alone takes the loop below, which emits dataChanged for
    // that row.
    bool sameItems = shown.size() == m_shown.size();
    for (size_t i = 0; sameItems && i < shown.size(); ++i)
        sameItems = shown[i].id == m_shown[i].id;
    if (!sameItems) {
        beginResetModel();
        m_shown = std::move(shown);
        endResetModel();
        return;
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == m_shown[i])
            continue;
        m_shown[i] = std::move(shown[i]);
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

int ItemListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant ItemListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Display &d = m_shown[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return d.name;
    case Qt::AccessibleTextRole:
        return d.name + QStringLiteral(", ") + d.subtitle;
    case idRole:
        return QVariant::fromValue<qlonglong>(d.id);
    case subtitleRole:
        return d.subtitle;
    case lowStockRole:
        return d.low;
    case hasVariantsRole:
        return d.hasVariants;
    case editableRole:
        return m_editable;
    default:
        return {};
    }
}

// ---- delegate

QSize ItemRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QFontMetrics fm(option.font);
    // Room for two lines of the base font; paint() uses 6 of the 20 pixels above and 3 between, so
    // 11 stay free below.
    return {240, fm.height() * 2 + 20};
}

// Steps inwards from 8 pixels off the right edge, 32 per button. In a row from x 0, 400 wide,
// right() is 399: the first button covers 362 to 391, the second 330 to 359. An action the row
// lacks gives an empty rectangle, which contains no point.
QRect ItemRowDelegate::actionRect(const QRect &rowRect, const QModelIndex &index, Action action)
{
    int right = rowRect.right() - 8;
    for (Action a : _actions(index)) {
        const QRect r(right - kButton + 1, rowRect.center().y() - kButton / 2, kButton, kButton);
        if (a == action)
            return r;
        right -= kButton + kButtonGap;
    }
    return {};
}

ItemRowDelegate::Action ItemRowDelegate::actionAt(const QRect &rowRect, const QPoint &pos, const QModelIndex &index)
{
    for (Action a : _actions(index))
        if (actionRect(rowRect, index, a).contains(pos))
            return a;
    return noAction;
}

QString ItemRowDelegate::actionText(Action action)
{
    switch (action) {
    case breakdownAction:
        return QStringLiteral("Stock by size & colour");
    case ledgerAction:
        return QStringLiteral("Stock ledger");
    case editAction:
        return QStringLiteral("Edit");
    case deleteAction:
        return QStringLiteral("Delete");
    default:
        return {};
    }
}

bool ItemRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        const Action action = actionAt(option.rect, event->pos(), index);
        if (action != noAction) {
            QToolTip::showText(event->globalPos(), actionText(action), view);
            return true;
        }
        const QList<Action> actions = _actions(index);
        // The mark has no rectangle function of its own: this repeats the sum in paint(), and the
        // two must change together.
        const QRect mark = actionRect(option.rect, index, actions.last());
        const QRect markRect(mark.left() - kMark - 6, option.rect.center().y() - kMark / 2, kMark, kMark);
        if (index.data(ItemListModel::lowStockRole).toBool() && markRect.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Low stock"), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void ItemRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QPalette &pal = option.palette;
    const auto [selected, text, secondary] = paintBackground(painter, option, index);
    QFont base = option.font;
    QFont small = base;
    small.setPointSizeF(base.pointSizeF() * 0.9);
    const QFontMetrics fm(base);
    const QRect r = option.rect.adjusted(14, 6, -8, -6);

    painter->save();
    // The buttons, right to left, then the low-stock mark before them.
    const QList<Action> actions = _actions(index);
    int left = option.rect.right();
    for (Action a : actions) {
        const QRect button = actionRect(option.rect, index, a);
        // The glyph of editAction, which has no case of its own below.
        Glyph glyph = Glyph::rename;
        QColor colour = selected ? text : pal.color(QPalette::Highlight);
        switch (a) {
        case breakdownAction:
            glyph = Glyph::tune;
            break;
        case ledgerAction:
            glyph = Glyph::book;
            break;
        case deleteAction:
            glyph = Glyph::remove;
            colour = secondary;
            break;
        default:
            break;
        }
        glyphIcon(glyph, colour, 20).paint(painter, button.adjusted(5, 5, -5, -5));
        // After the loop this is the edge of the innermost button, from which the mark and the
        // text are measured.
        left = button.left();
    }
    if (index.data(ItemListModel::lowStockRole).toBool()) {
        const QRect mark(left - kMark - 6, option.rect.center().y() - kMark / 2, kMark, kMark);
        glyphIcon(Glyph::warning, currentColorScheme().onBanner, kMark).paint(painter, mark);
        left = mark.left();
    }
    // Both lines end 12 pixels before the mark or the buttons. With left at 302 and r.left() at 14
    // this leaves 276 pixels; longer text is elided.
    const int textWidth = left - r.left() - 12;
    painter->setFont(base);
    painter->setPen(text);
    painter->drawText(QRect(r.left(), r.top(), textWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    painter->setFont(small);
    painter->setPen(secondary);
    painter->drawText(
        QRect(r.left(), r.top() + fm.height() + 3, textWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(small).elidedText(index.data(ItemListModel::subtitleRole).toString(), Qt::ElideRight, textWidth));
    paintDivider(painter, option);
    painter->restore();
}
