#pragma once

#include "core/accounting/records.h"
#include "core/platform/watch_handle.h"
#include "features/accounts/account_form_screen.h"
#include "features/common/page.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CompanyContext;
class QStandardItemModel;
class QTreeView;

// "Chart of Accounts": every ledger account, active or not, in one section per account type, filed under the
// type's group tree and then under the group texts of accounts without a group ("Other" for none). Enter or
// a double click opens an account's ledger; each row offers edit and (for accounts without a system key)
// delete; a type's heading adds or renames groups, a group's row adds a ledger under it.
class AccountListScreen : public Page
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const AccountFormInputs &)> openForm;
        std::function<void(int64_t accountId)> openLedger;
        std::function<void()> close;
    };

    AccountListScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~AccountListScreen() override;

    QTreeView *tree() const;
    // Whether the first results of both watched lists have been shown.
    bool isLoaded() const;

    // The section, group, text-heading and account rows of the chart, as the tree shows them.
    static void buildChartModel(QStandardItemModel &model, const std::vector<Account> &accounts,
                                const std::vector<AccountGroup> &groups);

    // The kinds of row and the data roles of the chart's model.
    enum RowKind { sectionRow = 1, groupRow, bucketRow, accountRow };
    enum Role { kindRole = Qt::UserRole + 1, idRole, typeRole, codeRole, inactiveRole, bankRole, lockRole, depthRole };

signals:
    // After the tree has been rebuilt from new results.
    void shown();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void watch();
    void rebuild();
    void activate(const QModelIndex &index);
    void rowAction(const QModelIndex &index, int action);
    void showRowMenu(const QPoint &at);
    void editAccount(int64_t accountId);
    void _deleteAccount(int64_t accountId);
    const Account *accountOf(int64_t id) const;

    struct Parts;
    std::unique_ptr<Parts> m;
};
