#pragma once

#include "core/accounting/balance_side.h"
#include "core/accounting/records.h"

#include <QDateTime>
#include <QFuture>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class AppDatabase;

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

[[nodiscard]] QFuture<AccountLedger> accountLedger(AppDatabase &db, int64_t accountId, const QDateTime &from,
                                                   const QDateTime &to);

[[nodiscard]] QFuture<AccountLedger> accountLedgerPage(AppDatabase &db, int64_t accountId, const QDateTime &from,
                                                       const QDateTime &to, std::optional<LedgerCursor> after,
                                                       int limit);
