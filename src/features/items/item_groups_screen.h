#pragma once

#include "core/items/item_groups.h"
#include "features/items/item_master_page.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
class CompanyContext;
class Clock;
class QLineEdit;
namespace auth {
class CurrentUser;
}

// "New group" / "Edit group": one name. "Save" with a name that is blank once trimmed closes the dialog and
// writes nothing; otherwise the group is added (or renamed in place) and `saved` carries its id. Enter in the
// field does not save. Only a user who may manage items can save.
class ItemGroupEditorDialog : public QDialog
{
    Q_OBJECT
public:
    ItemGroupEditorDialog(AppDatabase &db, const auth::CurrentUser &user, const Clock &clock,
                          std::optional<ItemGroup> existing, QWidget *parent = nullptr);
    ~ItemGroupEditorDialog() override;

    QLineEdit *nameField() const;

signals:
    void saved(const QString &groupId);

private:
    void save();

    struct Parts;
    std::unique_ptr<Parts> m;
};

// Opens the group editor over `parent` (a new group without `existing`); `onSaved` gets the saved group's id
// and is not called when the dialog is cancelled or left blank. The dialog deletes itself when closed.
ItemGroupEditorDialog *showItemGroupEditor(QWidget *parent, AppDatabase &db, const auth::CurrentUser &user,
                                           const Clock &clock, std::optional<ItemGroup> existing = std::nullopt,
                                           std::function<void(const QString &groupId)> onSaved = {});

// "Item Groups": the groups in the order they were made, each with the number of items in it, kept current by
// watching the groups and the item-to-group map. Groups are added with "Group", renamed by opening a row (or its
// edit button) and deleted (after a confirmation) with its delete button; the items of a deleted group keep
// existing with no group. A viewer sees the list read-only. Groups that cannot be read are said with Retry.
class ItemGroupsScreen : public ItemMasterPage
{
    Q_OBJECT
public:
    ItemGroupsScreen(CompanyContext &context, std::function<void()> close = {}, QWidget *parent = nullptr);
    ~ItemGroupsScreen() override;

    // "3 item(s)": the map entries naming the group.
    static QString countText(const ItemGroup &group, const ItemIdMap &map);

    void _delete(const ItemGroup &group);

protected:
    void rightsChanged() override;

private:
    void watch();
    void stopWatching();
    void rebuild();
    QWidget *groupRow(const ItemGroup &group, int index);
    void openEditor(const std::optional<ItemGroup> &group);

    struct Parts;
    std::unique_ptr<Parts> m;
};
