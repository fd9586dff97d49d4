#pragma once

#include "core/items/item_groups.h"
#include "data/database/stock_queries.h"
#include "data/sql/watch_hub.h"

#include <QAbstractListModel>
#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
class GroupChips;
class QButtonGroup;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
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
// one unit, their total. A click on an item opens its stock ledger.
class StockTab : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(int64_t itemId)> openItemLedger;
    };

    StockTab(AppDatabase &db, Actions actions, QWidget *parent = nullptr);

    // The group filter: none for all, a group id, or the empty text for items without a group.
    const std::optional<QString> &filter() const { return m_filter; }
    void setFilter(const std::optional<QString> &filter);
    bool byGroup() const { return m_byGroup; }
    void setByGroup(bool on);

    StockRowModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    QTreeWidget *groupTree() const { return m_tree; }
    // Whether the first stock figures have arrived.
    bool isLoaded() const { return m_loaded; }

signals:
    // After new stock figures, groups or group map have been shown.
    void refreshed();

private:
    void setStockRows(std::vector<StockSummaryRow> rows);
    void setGroups(std::vector<ItemGroup> groups);
    void setGroupMap(const ItemIdMap &map);
    void rebuild();
    void rebuildList();
    void rebuildTree();
    void fillGroup(QTreeWidgetItem *heading);
    QString groupOf(int64_t itemId) const;

    AppDatabase &m_db;
    Actions m_actions;
    std::shared_ptr<const std::vector<StockSummaryRow>> m_rows = std::make_shared<const std::vector<StockSummaryRow>>();
    std::vector<ItemGroup> m_groups;
    QHash<int64_t, QString> m_groupOf;
    std::optional<QString> m_filter;
    bool m_byGroup = false;
    bool m_loaded = false;
    QHash<QString, std::vector<size_t>> m_buckets; // group id → rows, for the grouped view
    sql::WatchHandle m_stockWatch;
    sql::WatchHandle m_groupsWatch;
    sql::WatchHandle m_mapWatch;

    QStackedWidget *m_stack = nullptr;
    QLabel *m_noItems = nullptr;
    QWidget *m_content = nullptr;
    QCheckBox *m_switch = nullptr;
    GroupChips *m_chipScroll = nullptr;
    QStackedWidget *m_views = nullptr;
    QStackedWidget *m_flat = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_emptyGroup = nullptr;
    StockRowModel *m_model = nullptr;
    QStackedWidget *m_grouped = nullptr;
    QTreeWidget *m_tree = nullptr;
    QLabel *m_noGroups = nullptr;
};
