#pragma once

#include "core/accounting/account_type.h"
#include "core/accounting/records.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
class QAbstractItemModel;
class QTreeView;

// What the group picker ended with: a group, "No group", or closed without a choice.
struct GroupChoice
{
    enum class Kind { dismissed, noGroup, group };
    Kind kind = Kind::dismissed;
    int64_t groupId = 0;

    bool operator==(const GroupChoice &) const = default;
};

// The group tree of one account type in a dialog over the current screen: choosing a row ends it with that
// group (or with "No group"); a new group or sub-group ends it with the new group chosen; renaming keeps it
// open. Rows are chosen with a click or Enter; a row's menu (right click, or the buttons under the tree)
// adds a sub-group under it or renames it.
class GroupPickerSheet : public QDialog
{
    Q_OBJECT
public:
    GroupPickerSheet(AppDatabase &db, AccountType type, std::optional<int64_t> currentGroupId,
                     QWidget *parent = nullptr);
    ~GroupPickerSheet() override;

    GroupChoice choice() const;
    AccountType type() const;

signals:
    // Once, when the dialog closes, with how it ended.
    void chosen(const GroupChoice &choice);

protected:
    void done(int result) override;

private:
    void _reload(std::optional<int64_t> andSelect = std::nullopt);
    void showGroups();
    void _addGroup(std::optional<AccountGroup> parent);
    void _rename(const AccountGroup &group);
    // Asks for a name in a dialog of its own; `done` gets the text as typed, or none when cancelled.
    void _promptName(const QString &title, const QString &initial, std::function<void(std::optional<QString>)> done);
    void choose(GroupChoice choice);
    std::optional<AccountGroup> currentGroup() const;
    void showRowMenu(const QPoint &at);
    void updateButtons();
    void showFailure(std::exception_ptr error);

    struct Parts;
    std::unique_ptr<Parts> m;
};

// A tree of the chart (accounts or groups) shown whole: no heading, every row open and none to close, nothing
// edited in place, and a row's menu asked for by a right click.
QTreeView *openChartTree(const QString &objectName, QAbstractItemModel *model, int indentation, QWidget *parent);

// Opens the picker over `over` (not blocking) and calls `done` once when it closes, on `over`'s thread and
// only while `over` exists.
GroupPickerSheet *showGroupPickerSheet(QWidget *over, AppDatabase &db, AccountType type,
                                       std::optional<int64_t> currentGroupId,
                                       std::function<void(const GroupChoice &)> done);
