#pragma once

#include "core/accounting/balance_side.h"
#include "data/tables/accounts_table.h"

#include <QDateTime>
#include <QFuture>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// One journal line of a ledger, with the balance after it.
struct LedgerRow
{
    QDateTime date;
    QString particulars; // the party, else the line's note, else the entry's narration, else the reference
    QString reference;   // the voucher's label ("Sale INV-104", "Receipt #12"), "Opening" without a voucher
    double debit = 0;
    double credit = 0;
    double balance = 0; // signed by the ledger's nature: positive on its normal side
    std::optional<int64_t> voucherId;
    std::optional<QString> voucherType;

    bool operator==(const LedgerRow &) const = default;
};

// Where the next page of a ledger starts: after this line in the ledger's order (date, entry, line), with the
// running balance after it.
struct LedgerCursor
{
    int64_t date = 0; // seconds, as stored
    int64_t entryId = 0;
    int64_t lineId = 0;
    double balance = 0;
    bool byDate = false; // how the ledger is read, chosen on its first page (an account's)

    bool operator==(const LedgerCursor &) const = default;
};

// The ledger of one account (or one party) over a half-open period [from, to). Balances are signed by the
// nature: debit − credit for assets and expenses, credit − debit for the others.
struct AccountLedger
{
    std::optional<Account> account; // none when no account has the id, and in a party's ledger
    AccountType type = AccountType::asset;
    double openingBalance = 0;
    double closingBalance = 0;
    std::vector<LedgerRow> rows;
    bool complete = true; // false for a page that stops before the period's end: then `closingBalance` is the
                          // balance after its rows and `next` tells where the following page starts
    // The balance at the end of the period, from the day totals, when the first page stops before the period's
    // end (the closing balance of the whole ledger, known before its rows are read). An account's only.
    std::optional<double> periodClosingBalance{};
    std::optional<LedgerCursor> next{};

    bool operator==(const AccountLedger &) const = default;
};

Q_DECLARE_METATYPE(AccountLedger)

// Debits less credits of the account's lines in entries dated before `before`: the day totals of the whole
// days before it and the journal's lines of the part of its own day, in paise, so exact to the paisa.
double accountBalanceBefore(sql::Executor &ex, int64_t accountId, const QDateTime &before);

// The account's ledger: the opening from one aggregate of the lines before `from`, then the lines of entries
// dated in [from, to) by date, entry and line. Two reads, not one transaction. An unknown id gives a ledger
// without account, signed as an asset.
AccountLedger accountLedger(sql::Executor &ex, const AppDatabase &db, int64_t accountId, const QDateTime &from,
                            const QDateTime &to);

[[nodiscard]] QFuture<AccountLedger> accountLedger(AppDatabase &db, int64_t accountId, const QDateTime &from,
                                                   const QDateTime &to);

// One page of the same ledger. The first page (no `after`) carries the opening (and, when more pages follow,
// the period's closing balance from the day totals); a later page starts after `after`, its `openingBalance`
// the balance carried there. `complete` tells whether the page reaches the period's end; pages read one after
// another give the whole ledger's rows and balances exactly. `limit` is at least 1. A large account
// (`largeAccount` lines or more; by default 5,000 or a thirty-second of the journal, whichever is more) is read by walking the period's entries in date order from the cursor,
// so that a page of any size comes at once however many lines the period holds; a smaller account is read
// through its own line index, whole from its second page on.
AccountLedger accountLedgerPage(sql::Executor &ex, const AppDatabase &db, int64_t accountId, const QDateTime &from,
                                const QDateTime &to, const std::optional<LedgerCursor> &after, int limit,
                                std::optional<int64_t> largeAccount = std::nullopt);

[[nodiscard]] QFuture<AccountLedger> accountLedgerPage(AppDatabase &db, int64_t accountId, const QDateTime &from,
                                                       const QDateTime &to, std::optional<LedgerCursor> after,
                                                       int limit);
