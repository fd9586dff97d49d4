#pragma once

#include "core/accounting/records.h"
#include "core/platform/watch_handle.h"
#include "data/database/bank/bank_queries.h"
#include "features/common/page.h"

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class CompanyContext;

// "Bank": the company's money accounts (cash and bank ledgers) as cards, each with its bank details, how many
// of its imported lines wait, are posted or ignored, and the ways to import a statement, reconcile it, list
// its statements or delete the account. The accounts and the counts are watched, so an account added or
// deleted, or a line posted anywhere, shows at once; a failed read says why, with Retry.
class BankScreen : public Page
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> openRules;
        std::function<void(const Account &)> openImport;
        std::function<void(const Account &)> openReconcile;
        std::function<void(const Account &)> openStatements;
        // Opens the account form for a new bank ledger.
        std::function<void()> addBankAccount;
        std::function<void()> openAccounts;
        std::function<void()> close;
    };

    BankScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~BankScreen() override;

    // "••••" and the last four characters of a number longer than four; a shorter number as it is.
    static QString maskAccountNo(const QString &number);
    // Bank name, masked number and IFSC, the filled ones joined by " · ", for a bank ledger; empty otherwise.
    static QString bankDetailLine(const Account &account);
    // "12 waiting · 30 posted · 2 ignored" (no ignored part when none), "No statement imported yet" for an
    // account without lines, "…" while the counts load.
    static QString countsText(const std::optional<BankTxnCounts> &counts);

    bool isLoaded() const;

signals:
    void shown();

private:
    QWidget *emptyPage();
    void watch();
    void rebuild();
    QWidget *accountCard(const Account &account);
    void _deleteAccount(const Account &account);
    void _confirmDelete(const Account &account);

    struct Parts;
    std::unique_ptr<Parts> m;
};
