#pragma once

#include "core/accounting/records.h"
#include "core/parties/records.h"
#include "core/platform/watch_handle.h"
#include "data/database/accounting/account_queries.h"
#include "features/common/page.h"

#include <QModelIndex>

#include <functional>
#include <memory>
#include <vector>

class CompanyContext;
class QLineEdit;
class QListView;

// "Ledger": finds an account or a party by name and opens its ledger. Accounts (by name, with their group or
// code) come first, then "Customers & Suppliers" (by name, with their type); the search keeps the names that
// contain it, in any letter case. A page titled "Ledger": with the back arrow when opened on its own (it has
// `close`), without as a tab of the reports screen; a failed read shows with Retry. The rows are a model painted
// by a delegate, so thousands of ledgers cost no widget each and a keystroke only filters the model.
class LedgerPickerScreen : public Page
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(int64_t accountId)> openAccountLedger;
        std::function<void(int64_t partyId, const QString &name)> openPartyLedger;
        std::function<void()> close;
    };

    LedgerPickerScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~LedgerPickerScreen() override;

    QLineEdit *searchField() const;
    // The list of headings and ledgers ("ledgerTree").
    QListView *list() const;
    bool isLoaded() const;
    // The names listed, headings included, in order.
    QStringList listedTexts() const;

signals:
    void shown();

private:
    void watch();
    void refilter();
    void open(const QModelIndex &index);

    struct Parts;
    std::unique_ptr<Parts> m;
};
