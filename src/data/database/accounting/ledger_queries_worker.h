#pragma once

#include "data/database/accounting/ledger_queries.h"
#include "data/tables/accounts_table.h"

class AppDatabase;
namespace sql {
class Executor;
}

// Debits less credits of the account's lines in entries dated before `before`: the day totals of the whole
// days before it and the journal's lines of the part of its own day, in paise, so exact to the paisa.
double accountBalanceBefore(sql::Executor &ex, int64_t accountId, const QDateTime &before);

// The account's ledger: the opening from one aggregate of the lines before `from`, then the lines of entries
// dated in [from, to) by date, entry and line. Two reads, not one transaction. An unknown id gives a ledger
// without account, signed as an asset.
AccountLedger accountLedger(sql::Executor &ex, const AppDatabase &db, int64_t accountId, const QDateTime &from,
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
