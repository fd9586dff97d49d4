#include "data/database/ledger_queries.h"

#include "data/database/accounting_queries.h"
#include "data/database/app_database.h"
#include "data/database/ledger_rows.h"
#include "data/database/voucher_queries.h"
#include "data/sql/column.h"

#include <QStringList>

#include <cmath>

namespace {

// The opening balance is one aggregate over the account's lines before `from`, taken by the cheapest of three
// shapes (each an exact sum of the same lines, up to the order of summation):
// - few entries before `from` (the books' first year): the lines of those entries, through the date index;
// - few entries on or after `from` (a recent period): every line of the account, from the covering index
//   alone, less the account's lines of the later entries;
// - otherwise the account's lines through its index, each entry looked up for its date.
// The period's lines go through the account's line index: a ledger touches a small share of the journal, and
// the entries' date index would read every line of every entry in the period.
constexpr const char *kOpeningSql =
    "SELECT COALESCE(SUM(jl.debit - jl.credit), 0) FROM journal_lines jl "
    "JOIN journal_entries je ON je.id = jl.entry_id "
    "WHERE jl.account_id = ? AND je.date < ?";
constexpr const char *kOpeningFromEarlierEntriesSql =
    "SELECT COALESCE(SUM(jl.debit - jl.credit), 0) FROM journal_entries je "
    "CROSS JOIN journal_lines jl ON jl.entry_id = je.id WHERE je.date < ? AND +jl.account_id = ?";
constexpr const char *kAccountTotalSql =
    "SELECT COALESCE(SUM(debit - credit), 0), COUNT(*) FROM journal_lines WHERE account_id = ?";
constexpr const char *kLaterLinesSql =
    "SELECT COALESCE(SUM(jl.debit - jl.credit), 0), COUNT(*) FROM journal_entries je "
    "CROSS JOIN journal_lines jl ON jl.entry_id = je.id WHERE je.date >= ? AND +jl.account_id = ?";
// The first rows of a large account: the period's entries in date order (date index, then rowid), each entry's
// lines in line order, stopping at the limit; no sort of the whole period.
constexpr const char *kFirstRowsByDateSql =
    "SELECT je.date, je.id, jl.debit, jl.credit, jl.note, je.narration, je.voucher_id, v.type, v.number, p.name "
    "FROM journal_entries je INDEXED BY idx_journal_entries_date "
    "CROSS JOIN journal_lines jl INDEXED BY idx_journal_lines_entry_id ON jl.entry_id = je.id "
    "LEFT JOIN vouchers v ON v.id = je.voucher_id "
    "LEFT JOIN parties p ON p.id = jl.party_id "
    "WHERE je.date >= ? AND je.date < ? AND jl.account_id = ? "
    "ORDER BY je.date, je.id, jl.id LIMIT ?";

// Counts stop at the limit: only "fewer than" is asked.
constexpr const char *kEntriesBeforeSql =
    "SELECT COUNT(*) FROM (SELECT 1 FROM journal_entries WHERE date < ? LIMIT ?)";
constexpr const char *kEntriesFromSql =
    "SELECT COUNT(*) FROM (SELECT 1 FROM journal_entries WHERE date >= ? LIMIT ?)";
constexpr const char *kAccountLinesSql =
    "SELECT COUNT(*) FROM (SELECT 1 FROM journal_lines WHERE account_id = ? LIMIT ?)";

constexpr const char *kPeriodSql =
    "SELECT je.date, je.id, jl.debit, jl.credit, jl.note, je.narration, je.voucher_id, v.type, v.number, p.name "
    "FROM journal_lines jl "
    "JOIN journal_entries je ON je.id = jl.entry_id "
    "LEFT JOIN vouchers v ON v.id = je.voucher_id "
    "LEFT JOIN parties p ON p.id = jl.party_id "
    "WHERE jl.account_id = ? AND je.date >= ? AND je.date < ? "
    "ORDER BY je.date, je.id, jl.id";

std::optional<QString> _text(sql::Statement &st, int column)
{
    return st.isNull(column) ? std::nullopt : std::optional<QString>(st.text(column));
}

double _real(const sql::SqlValue &value)
{
    if (std::holds_alternative<double>(value))
        return std::get<double>(value);
    if (std::holds_alternative<int64_t>(value))
        return double(std::get<int64_t>(value));
    return 0;
}

int64_t _count(sql::Executor &ex, const char *sqlText, const sql::SqlArgs &args)
{
    return std::get<int64_t>(ex.scalar(sqlText, args));
}

} // namespace

double accountBalanceBefore(sql::Executor &ex, int64_t accountId, const QDateTime &before, int64_t few)
{
    // A small account is read line by line. For a large one, a side of `before` with few entries is read
    // entry by entry instead (an entry holds a few lines, so the probes stay few); when both sides are large,
    // line by line again.
    const int64_t date = sql::toEpochSeconds(before);
    if (_count(ex, kAccountLinesSql, {accountId, few}) < few)
        return _real(ex.scalar(kOpeningSql, {accountId, date}));
    if (_count(ex, kEntriesBeforeSql, {date, few}) < few)
        return _real(ex.scalar(kOpeningFromEarlierEntriesSql, {date, accountId}));
    if (_count(ex, kEntriesFromSql, {date, few}) < few) {
        double total = 0, later = 0;
        int64_t totalLines = 0, laterLines = 0;
        ex.forEachRow(kAccountTotalSql, {accountId}, [&](sql::Statement &st) {
            total = st.real(0);
            totalLines = st.int64(1);
        });
        ex.forEachRow(kLaterLinesSql, {date, accountId}, [&](sql::Statement &st) {
            later = st.real(0);
            laterLines = st.int64(1);
        });
        if (laterLines == totalLines)
            return 0; // every line is dated on or after: exactly nothing before
        const double balance = total - later;
        return std::abs(balance) < 1e-7 ? 0.0 : balance; // float noise of the subtraction, far below a paisa
    }
    return _real(ex.scalar(kOpeningSql, {accountId, date}));
}

QString ledgerReference(const std::optional<QString> &voucherType, std::optional<int64_t> number)
{
    static const QStringList labelled{QStringLiteral("sale"),       QStringLiteral("purchase"),
                                      QStringLiteral("sales_return"), QStringLiteral("purchase_return"),
                                      QStringLiteral("payment_in"), QStringLiteral("payment_out"),
                                      QStringLiteral("expense"),    QStringLiteral("income")};
    return voucherType && labelled.contains(*voucherType) ? _voucherLabel(voucherType, number)
                                                          : QStringLiteral("Opening");
}


int ledgerSign(AccountType type)
{
    return type == AccountType::asset || type == AccountType::expense ? 1 : -1;
}

namespace {

AccountLedger _ledgerHead(sql::Executor &ex, const AppDatabase &db, int64_t accountId, const QDateTime &from)
{
    AccountLedger ledger;
    ledger.account = accountById(ex, db, accountId);
    ledger.type = ledger.account ? accountTypeFrom(ledger.account->type) : AccountType::asset;
    ledger.openingBalance = accountBalanceBefore(ex, accountId, from) * ledgerSign(ledger.type);
    ledger.closingBalance = ledger.openingBalance;
    return ledger;
}

// Reads rows of the period's statement (date, entry, debit, credit, note, narration, voucher, type, number,
// party) into the ledger, carrying the balance on.
void _readRows(sql::Executor &ex, AccountLedger &ledger, const char *sqlText, const sql::SqlArgs &args)
{
    const double s = ledgerSign(ledger.type);
    double balance = ledger.closingBalance;
    LocalTimes times;
    ex.forEachRow(sqlText, args, [&](sql::Statement &st) {
        LedgerRow row;
        row.date = times.at(st.int64(0));
        row.debit = st.real(2);
        row.credit = st.real(3);
        if (!st.isNull(6)) {
            row.voucherId = st.int64(6);
            row.voucherType = _text(st, 7);
        }
        row.reference = ledgerReference(row.voucherType, st.isNull(8) ? std::nullopt : std::optional(st.int64(8)));
        if (auto party = _text(st, 9))
            row.particulars = *party;
        else if (auto note = _text(st, 4))
            row.particulars = *note;
        else if (auto narration = _text(st, 5))
            row.particulars = *narration;
        else
            row.particulars = row.reference;
        balance += (row.debit - row.credit) * s;
        row.balance = balance;
        ledger.rows.push_back(std::move(row));
    });
    ledger.closingBalance = balance;
}

} // namespace

AccountLedger accountLedger(sql::Executor &ex, const AppDatabase &db, int64_t accountId, const QDateTime &from,
                            const QDateTime &to)
{
    AccountLedger ledger = _ledgerHead(ex, db, accountId, from);
    _readRows(ex, ledger, kPeriodSql, {accountId, sql::toEpochSeconds(from), sql::toEpochSeconds(to)});
    return ledger;
}

AccountLedger accountLedgerFirstRows(sql::Executor &ex, const AppDatabase &db, int64_t accountId,
                                     const QDateTime &from, const QDateTime &to, int limit, int64_t largeAccount)
{
    if (_count(ex, kAccountLinesSql, {accountId, largeAccount}) < largeAccount)
        return accountLedger(ex, db, accountId, from, to); // a small account is read whole at once
    AccountLedger ledger = _ledgerHead(ex, db, accountId, from);
    // One row more than asked tells whether the period goes on.
    _readRows(ex, ledger, kFirstRowsByDateSql,
              {sql::toEpochSeconds(from), sql::toEpochSeconds(to), accountId, int64_t(limit) + 1});
    if (ledger.rows.size() > size_t(limit)) {
        ledger.rows.pop_back();
        ledger.closingBalance = ledger.rows.back().balance;
        ledger.complete = false;
    }
    return ledger;
}

QFuture<AccountLedger> accountLedger(AppDatabase &db, int64_t accountId, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, accountId, from, to](sql::Executor &ex) { return accountLedger(ex, db, accountId, from, to); });
}

QFuture<AccountLedger> accountLedgerFirstRows(AppDatabase &db, int64_t accountId, const QDateTime &from,
                                              const QDateTime &to, int limit)
{
    return db.run([&db, accountId, from, to, limit](sql::Executor &ex) {
        return accountLedgerFirstRows(ex, db, accountId, from, to, limit);
    });
}
