#pragma once

#include "core/accounting/records.h"
#include "core/platform/watch_handle.h"
#include "data/database/bank/bank_queries.h"
#include "features/bank/bank_list_page.h"

#include <functional>
#include <memory>
#include <vector>

class CompanyContext;

// "Reconcile — {account}": the account's imported lines by status ("To do", "Posted", "Ignored"), one card
// each. A waiting line is given a party or ledger (the match sheet) and posted as a voucher of its own, set
// aside or brought back; a posting can be undone. "Apply rules" and "Post matched" work on every waiting line.
// The list is watched, so a line moves between the tabs by itself; it shows a window of the first lines and
// widens it on "Show more"; a failed read says why, with Retry.
class BankReconcileScreen : public BankListPage
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> openRules;
        std::function<void()> close;
        // "Create new ledger" in the match sheet: the account form over the sheet.
        std::function<void(QWidget *over, std::function<void(const Account &)> saved)> newLedger;
    };

    static constexpr int kPageSize = 100;

    BankReconcileScreen(CompanyContext &context, Account account, Actions actions, QWidget *parent = nullptr);
    ~BankReconcileScreen() override;

    QString status() const;
    void setStatus(const QString &status);
    bool isBusy() const;
    const std::vector<BankTxnRow> &rows() const;

    // "+" or the minus sign U+2212, then the amount's size in rupees; money in is an amount above 0.
    static QString amountText(double amount);
    // The message after "Apply rules" and after "Post matched".
    static QString rulesMessage(const BankRuleOutcome &outcome);
    static QString postAllMessage(const BankPostAllOutcome &outcome);
    static const QString kUndoRefusal;

private:
    QWidget *statusBar();
    void subscribe();
    void showRows(const std::vector<BankTxnRow> &rows);
    QWidget *txnCard(const BankTxnRow &row);
    void setBusy(bool busy);
    void _applyRules();
    void _postAllMatched();
    template <typename Outcome> void _onWaitingLines(QFuture<Outcome> work, QString (*message)(const Outcome &));
    void _post(int64_t txnId);
    void _choose(const BankTxn &txn);
    void _unpost(int64_t txnId);
    void _setStatus(int64_t txnId, const QString &status);
    std::optional<int64_t> userId() const;

    struct Parts;
    std::unique_ptr<Parts> m;
};
