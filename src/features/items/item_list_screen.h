#pragma once

#include "features/items/item_master_page.h"
#include "features/items/item_rows.h"

#include <functional>
#include <memory>
#include <optional>

class CompanyContext;
class QListView;

// "Items": every item with its stock on hand, searchable by name and filtered by group chips ("All", each
// group, "No group"; no chips without groups). A row opens the item form; its buttons show the stock of each
// size and colour, open the stock ledger, edit or delete the item (after a confirmation). "Add Item", "Groups"
// and "Units" lead on. A viewer sees the list read-only. Rows that cannot be read are said with Retry.
class ItemListScreen : public ItemMasterPage
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(std::optional<int64_t> itemId)> openForm;
        std::function<void()> openGroups;
        std::function<void()> openUnits;
        std::function<void(int64_t itemId)> openLedger;
        std::function<void()> close;
    };

    ItemListScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~ItemListScreen() override;

    ItemListModel *model() const;
    QListView *list() const;

    void _edit(int64_t itemId);
    void _delete(int64_t itemId);
    void _showVariantBreakdown(int64_t itemId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void rightsChanged() override;

private:
    void buildTitleActions();
    QWidget *buildContent();
    void watch();
    void stopWatching();
    void scheduleApply();
    void applyNow();
    void rebuildChips();
    void chooseGroup(const std::optional<QString> &group);
    void runAction(const QModelIndex &index, ItemRowDelegate::Action action);

    struct Parts;
    std::unique_ptr<Parts> m;
};
