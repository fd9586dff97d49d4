#pragma once

#include "core/items/item_groups.h"
#include "core/platform/watch_handle.h"
#include "data/database/items/stock_queries.h"
#include "features/common/page.h"

#include <QAbstractListModel>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompanyContext;
class QListView;
class QTreeWidget;
class QTreeWidgetItem;

// The items of the flat stock list: quantity on hand in the item's unit, dark orange at or below the
// minimum (with "Below <minimum> <unit>" under the name), red below zero.
class StockRowModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // The rows shown, in order: all of `rows`, or only those at the positions `shown` lists. The rows are
    // shared with the tab, not copied: a list of 50,000 items is read once.
    void setRows(std::shared_ptr<const std::vector<StockSummaryRow>> rows,
                 std::optional<std::vector<size_t>> shown = std::nullopt);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    const StockSummaryRow &rowAt(int row) const;

    std::shared_ptr<const std::vector<StockSummaryRow>> m_rows = std::make_shared<const std::vector<StockSummaryRow>>();
    std::optional<std::vector<size_t>> m_shown;
};

// "Stock": every item with its quantity on hand, refreshed by itself after any write to items, vouchers and
// their lines, production or variants. Chips filter the list by item group ("All", each group, "No group");
// "By group" shows one expandable row per group instead, with its item count and, when all its items share
// one unit, their total. A click on an item opens its stock ledger. An embedded page: its spinner until the
// first figures, and a failed read with Retry, which starts the reads again.
class StockTab : public Page
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(int64_t itemId)> openItemLedger;
    };

    StockTab(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~StockTab() override;

    // The group filter: none for all, a group id, or the empty text for items without a group.
    const std::optional<QString> &filter() const;
    void setFilter(const std::optional<QString> &filter);
    bool byGroup() const;
    void setByGroup(bool on);

    StockRowModel *model() const;
    QListView *list() const;
    QTreeWidget *groupTree() const;
    // Whether the first stock figures have arrived.
    bool isLoaded() const;

signals:
    // After new stock figures, groups or group map have been shown.
    void refreshed();

private:
    void watch();
    void setStockRows(std::vector<StockSummaryRow> rows);
    void setGroups(std::vector<ItemGroup> groups);
    void setGroupMap(const ItemIdMap &map);
    void rebuild();
    // The same, after new figures, groups or group members: the view keeps its place and its chosen row.
    void rebuildInPlace();
    void rebuildList();
    void rebuildTree();
    void fillGroup(QTreeWidgetItem *heading);
    QString groupOf(int64_t itemId) const;

    struct Parts;
    std::unique_ptr<Parts> m;
};
