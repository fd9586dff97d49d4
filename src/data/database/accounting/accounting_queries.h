#pragma once

#include "core/accounting/posting.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

class AppDatabase;
struct Account;
namespace sql {
class Executor;
}

// System key to account id, as the journal writer resolves keyed postings.
using SystemAccountMap = QHash<QString, int64_t>;

// The owner of a journal entry: a voucher, a party's opening balance or an account's opening balance.
// An entry with none of the three is a manual journal or transfer, which posting never touches.
struct EntryLinks
{
    std::optional<int64_t> voucherId{};
    std::optional<int64_t> partyOpeningFor{};
    std::optional<int64_t> accountOpeningFor{};
};

// An entry the journal writer refuses: a line without an account, or debits that differ from credits.
// Nothing of the entry is written.
class JournalEntryError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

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

// Replaces the journal entry of one voucher by the one its stored rows give now, in one savepoint: a
// cancelled voucher, a non-posting document or a missing id keeps none.
void postVoucher(sql::Executor &ex, AppDatabase &db, int64_t voucherId);

// Re-creates every entry that posting owns (account openings, party openings, vouchers by date then id) in
// one transaction; manual journals and transfers keep their ids and lines.
void rebuildLedger(sql::Executor &ex, AppDatabase &db);

// Prepares a company's books on opening: default units, default chart, and a rebuild when the chart was just
// seeded or when vouchers exist without any journal entry.
void ensureAccountingReady(sql::Executor &ex, AppDatabase &db);

// Replaces a party's opening entry (debtors or creditors against Opening Balance Equity), in one savepoint.
void postPartyOpening(sql::Executor &ex, AppDatabase &db, int64_t partyId);
// Replaces an account's opening entry (the account against Opening Balance Equity), in one savepoint.
void postAccountOpening(sql::Executor &ex, AppDatabase &db, int64_t accountId);
// The setting "opening_balance_date" when it reads as an ISO-8601 date or date and time, else the fallback.
QDateTime _openingBalanceDate(sql::Executor &ex, const AppDatabase &db, const QDateTime &fallback);

std::optional<Account> accountById(sql::Executor &ex, const AppDatabase &db, int64_t accountId);
// The active asset accounts money can be received into or paid from, by code.
std::vector<Account> moneyAccounts(sql::Executor &ex, const AppDatabase &db);

// The rebuild run on the database's worker, for screens.
[[nodiscard]] QFuture<void> rebuildLedger(AppDatabase &db);
