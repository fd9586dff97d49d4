#pragma once

#include "core/accounting/account_type.h"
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
    QString reference;   // the voucher's label ("Sale #104"), "Opening" for an entry without a voucher
    double debit = 0;
    double credit = 0;
    double balance = 0; // signed by the ledger's nature: positive on its normal side
    std::optional<int64_t> voucherId;
    std::optional<QString> voucherType;

    bool operator==(const LedgerRow &) const = default;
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
    bool complete = true; // false for the first rows only: then `closingBalance` is the balance after them
    // The balance at the end of the period, from the day totals, when the rows are the first ones only (the
    // closing balance of the whole ledger, known before its rows are read).
    std::optional<double> periodClosingBalance{};

    bool operator==(const AccountLedger &) const = default;
};

Q_DECLARE_METATYPE(AccountLedger)

// +1 for assets and expenses, −1 for liabilities, equity and income.
int ledgerSign(AccountType type);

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

// The opening and the first `limit` rows of the same ledger, for a screen to show before the whole ledger is
// read; `complete` tells whether they are all of the period's rows. A large account's first rows are found by
// walking the period's entries in date order, so they come at once however many lines the period holds; an
// account with fewer than `largeAccount` lines is read whole.
AccountLedger accountLedgerFirstRows(sql::Executor &ex, const AppDatabase &db, int64_t accountId,
                                     const QDateTime &from, const QDateTime &to, int limit,
                                     int64_t largeAccount = 5000);

[[nodiscard]] QFuture<AccountLedger> accountLedgerFirstRows(AppDatabase &db, int64_t accountId, const QDateTime &from,
                                                            const QDateTime &to, int limit);
