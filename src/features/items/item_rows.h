#pragma once

#include "core/items/item_groups.h"
#include "data/database/items/stock_queries.h"
#include "features/common/painted_rows.h"

#include <QAbstractListModel>
#include <QHash>

#include <optional>
#include <vector>

// The items of the list, filtered by a search text and a group, each with its stock line. Names come from the
// items table at once; the stock is filled in when the stock summary (one grouped statement) arrives, and
// until then a row reads "Stock: …". Low on stock: a minimum is set and the stock is not above it.
class ItemListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role
    {
        idRole = Qt::UserRole + 1,
        subtitleRole,
        lowStockRole,
        hasVariantsRole,
        editableRole,
    };

    struct Display
    {
        int64_t id = 0;
        QString name;
        QString subtitle;
        bool low = false;
        bool hasVariants = false;
        bool operator==(const Display &) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    // Each setter only records its value; apply() shows them all at once.
    void setItems(std::vector<StockSummaryRow> rows);
    void setSummary(const std::vector<StockSummaryRow> &rows);
    void setGroups(std::vector<ItemGroup> groups);
    void setGroupMap(const ItemIdMap &map);
    // The trimmed search; the group filter: none for all, a group id, or empty text for items without a group.
    void setFilter(const QString &search, const std::optional<QString> &group);
    void setEditable(bool editable);
    // Rebuilds the shown rows; a row that did not change is not touched, and the model is reset only when the
    // rows shown are not the same items in the same order.
    void apply();

    bool hasItems() const { return m_hasItems; }
    bool anyItem() const { return !m_rows.empty(); }
    bool stockKnown() const { return m_stockKnown; }
    const std::vector<ItemGroup> &groups() const { return m_groups; }
    const Display &displayAt(int row) const { return m_shown.at(size_t(row)); }
    const StockSummaryRow *item(int64_t id) const;
    int rowOf(int64_t id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    static bool isLowStock(const StockSummaryRow &row) { return row.minStock && !(row.stock > *row.minStock); }

private:
    std::vector<StockSummaryRow> m_rows;
    QHash<int64_t, double> m_stock;
    bool m_hasItems = false;
    bool m_stockKnown = false;
    std::vector<ItemGroup> m_groups;
    QHash<QString, QString> m_groupNames;
    QHash<int64_t, QString> m_groupOf;
    QString m_search;
    std::optional<QString> m_group;
    bool m_editable = false;
    std::vector<Display> m_shown;
};

// Paints one item: its name and stock line, and at the right the low-stock mark and the row's buttons
// ("Stock by size & colour" for an item with variants, "Stock ledger", "Edit", "Delete").
class ItemRowDelegate : public PaintedRowDelegate
{
    Q_OBJECT
public:
    enum Action
    {
        noAction,
        breakdownAction,
        ledgerAction,
        editAction,
        deleteAction,
    };
    using PaintedRowDelegate::PaintedRowDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    // The button of a row at `pos` (view coordinates), within the row's rectangle.
    static Action actionAt(const QRect &rowRect, const QPoint &pos, const QModelIndex &index);
    static QRect actionRect(const QRect &rowRect, const QModelIndex &index, Action action);
    static QString actionText(Action action);
};
