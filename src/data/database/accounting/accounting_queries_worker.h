#pragma once

#include "core/accounting/posting.h"
#include "data/database/accounting/accounting_queries.h"
#include "data/sql/executor.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <vector>

class AppDatabase;
struct Account;

// Seeds the 11 groups and 37 ledgers of the default chart when the company has no account at all.
// Returns whether it wrote them.
bool ensureChartOfAccounts(sql::Executor &ex, AppDatabase &db);

// The cached map from system key to account id (read once, kept until invalidated).
SystemAccountMap systemAccounts(sql::Executor &ex, AppDatabase &db);
// Drops the cached map; account saves and deletes call it so the next posting reads the table afresh.
void _invalidateAccountCache(AppDatabase &db);
// Re-creates the default account of a key that no account carries, records it in map and returns its id.
// Throws std::logic_error for a key the default chart does not have.
int64_t _ensureSystemAccount(sql::Executor &ex, AppDatabase &db, const QString &key, SystemAccountMap &map);

// Writes one balanced journal entry with its lines in one savepoint. Returns none (and writes nothing) for
// an empty list; throws JournalEntryError for a line without an account or an unbalanced list.
std::optional<int64_t> _writeEntry(sql::Executor &ex, AppDatabase &db, const QDateTime &date,
                                   const std::optional<QString> &narration, const std::vector<Posting> &postings,
                                   const EntryLinks &links = {});

// Replaces a party's opening entry (debtors or creditors against Opening Balance Equity), in one savepoint.
void postPartyOpening(sql::Executor &ex, AppDatabase &db, int64_t partyId);
// Replaces an account's opening entry (the account against Opening Balance Equity), in one savepoint.
void postAccountOpening(sql::Executor &ex, AppDatabase &db, int64_t accountId);
// The setting "opening_balance_date" when it reads as an ISO-8601 date or date and time, else the fallback.
QDateTime _openingBalanceDate(sql::Executor &ex, const AppDatabase &db, const QDateTime &fallback);

std::optional<Account> accountById(sql::Executor &ex, const AppDatabase &db, int64_t accountId);
// The active asset accounts money can be received into or paid from, by code.
std::vector<Account> moneyAccounts(sql::Executor &ex, const AppDatabase &db);

// The journal writer for a long run of entries inside one transaction (the ledger rebuild): the two inserts are
// prepared once and bound directly, the date as its stored seconds, the system-account map is read once, and no
// entry takes a savepoint of its own (the caller's transaction holds them all). The rows are those of _writeEntry:
// the same columns, created_at left to its default.
class JournalBatchWriter
{
public:
    JournalBatchWriter(sql::Executor &ex, AppDatabase &db);

    // Writes one checked entry (JournalEntryError as _writeEntry); nothing for an empty list.
    void write(int64_t dateSeconds, const std::optional<QString> &narration, const std::vector<Posting> &postings,
               const EntryLinks &links);

private:
    sql::Executor &m_ex;
    AppDatabase &m_db;
    SystemAccountMap m_map;
    sql::Statement &m_entry;
    sql::Statement &m_line;
    sql::SqlArgs m_args;
};
