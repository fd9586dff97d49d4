#include "data/database/accounting/ledger_queries_worker.h"

#include "core/accounting/paise.h"
#include "core/invoice/numbering.h"
#include "core/vouchers/voucher_label.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/accounting/ledger_rows.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/store/kept/day_totals.h"
#include "data/sql/column.h"

#include <cmath>

namespace {

// The opening balance comes from the day totals (whole days) and the journal for the part of a day before
// `from` (none when the period starts at midnight). A small account's lines go through its line index: its
// ledger touches a small share of the journal, and the entries' date index would read every line of every
// entry in the period.
constexpr const char *kPeriodSql =
    "SELECT " VARNELO_LEDGER_COLUMNS ", p.name "
    "FROM journal_lines jl "
    "JOIN journal_entries je ON je.id = jl.entry_id "
    "LEFT JOIN vouchers v ON v.id = je.voucher_id "
    "LEFT JOIN parties p ON p.id = jl.party_id "
    "WHERE jl.account_id = ? AND je.date >= ? AND je.date < ? "
    "ORDER BY je.date, je.id, jl.id";
// The same after a cursor, at most ?7 rows.
constexpr const char *kPageByAccountSql =
    "SELECT " VARNELO_LEDGER_COLUMNS ", p.name "
    "FROM journal_lines jl "
    "JOIN journal_entries je ON je.id = jl.entry_id "
    "LEFT JOIN vouchers v ON v.id = je.voucher_id "
    "LEFT JOIN parties p ON p.id = jl.party_id "
    "WHERE jl.account_id = ? AND je.date >= ? AND je.date < ? AND " VARNELO_LEDGER_AFTER " "
    "ORDER BY je.date, je.id, jl.id LIMIT ?";
// A page of a large account: the period's entries in date order from the cursor's date (date index, then
// rowid), each entry's lines in line order, stopping at the limit; no sort of the period. The index walk
// starts at the cursor's date, so a late page costs what the first does.
constexpr const char *kPageByDateSql =
    "SELECT " VARNELO_LEDGER_COLUMNS ", p.name "
    "FROM journal_entries je INDEXED BY idx_journal_entries_date "
    "CROSS JOIN journal_lines jl INDEXED BY idx_journal_lines_entry_id ON jl.entry_id = je.id "
    "LEFT JOIN vouchers v ON v.id = je.voucher_id "
    "LEFT JOIN parties p ON p.id = jl.party_id "
    "WHERE je.date >= ? AND je.date < ? AND jl.account_id = ? AND " VARNELO_LEDGER_AFTER " "
    "ORDER BY je.date, je.id, jl.id LIMIT ?";

constexpr const char *kAccountLinesSql =
    "SELECT COALESCE(SUM(lines), 0) FROM aux_account_day_totals WHERE account_id = ?";

std::optional<QString> _text(sql::Statement &st, int column)
{
    return st.isNull(column) ? std::nullopt : std::optional<QString>(st.text(column));
}

} // namespace

void readLedgerRows(sql::Executor &ex, const AppDatabase &db, AccountLedger &ledger, const char *sqlText,
                    const sql::SqlArgs &args, int sign, std::optional<int> limit)
{
    const LedgerReferences reference(ex, db);
    // The running balance is carried in paise, so a year of lines leaves no floating-point noise in it.
    int64_t balance = toPaise(ledger.closingBalance);
    LocalTimes times;
    LedgerCursor last;
    std::optional<LedgerCursor> beyond;
    ex.forEachRow(sqlText, args, [&](sql::Statement &st) {
        if (limit && int(ledger.rows.size()) == *limit) {
            beyond = last;
            return;
        }
        LedgerRow row;
        const int64_t seconds = st.int64(0);
        row.date = times.at(seconds);
        row.debit = st.real(3);
        row.credit = st.real(4);
        if (!st.isNull(7)) {
            row.voucherId = st.int64(7);
            row.voucherType = _text(st, 8);
        }
        row.reference =
            reference(row.voucherType, st.isNull(9) ? std::nullopt : std::optional(st.int64(9)), _text(st, 10));
        // An empty note or narration still counts: only a missing one passes to the next source.
        if (auto party = _text(st, 11))
            row.particulars = *party;
        else if (auto note = _text(st, 5))
            row.particulars = *note;
        else if (auto narration = _text(st, 6))
            row.particulars = *narration;
        else
            row.particulars = row.reference;
        balance += (toPaise(row.debit) - toPaise(row.credit)) * sign;
        row.balance = fromPaise(balance);
        last = {seconds, st.int64(1), st.int64(2), row.balance};
        ledger.rows.push_back(std::move(row));
    });
    ledger.closingBalance = fromPaise(balance);
    ledger.complete = !beyond;
    ledger.next = beyond;
}

sql::SqlArgs ledgerAfterArgs(const std::optional<LedgerCursor> &after, int64_t from)
{
    if (after)
        return {after->date, after->entryId, after->lineId};
    // Entry and line ids are positive: (from, 0, 0) comes before every row dated from `from` on.
    return {from, int64_t(0), int64_t(0)};
}

double accountBalanceBefore(sql::Executor &ex, int64_t accountId, const QDateTime &before)
{
    requireDayTotals(ex);
    return double(accountNetPaiseBetween(ex, accountId, std::nullopt, sql::toEpochSeconds(before))) / 100.0;
}

namespace {

// The voucher types a ledger names by their printed number.
const char *const _invoiceTypes[] = {"sale", "purchase", "sales_return", "purchase_return"};

} // namespace

LedgerReferences::LedgerReferences(sql::Executor &ex, const AppDatabase &db)
{
    for (const char *type : _invoiceTypes) {
        const QString key = numberingKeysFor(QString::fromLatin1(type)).prefix;
        if (const std::optional<QString> prefix = readSetting(ex, db, key))
            m_settings.insert(key, *prefix);
    }
}

QString LedgerReferences::operator()(const std::optional<QString> &voucherType, std::optional<int64_t> number,
                                     const std::optional<QString> &docNo) const
{
    if (voucherType && number) {
        for (const char *type : _invoiceTypes) {
            if (*voucherType == QLatin1String(type))
                return VoucherTypeDefaults::titleFor(*voucherType) + QLatin1Char(' ') +
                       printedNumber(*voucherType, *number, docNo, m_settings);
        }
    }
    return voucherLabel(voucherType, number);
}

namespace {

AccountLedger _ledgerHead(sql::Executor &ex, const AppDatabase &db, int64_t accountId)
{
    AccountLedger ledger;
    ledger.account = accountById(ex, db, accountId);
    ledger.type = ledger.account ? accountTypeFrom(ledger.account->type) : AccountType::asset;
    return ledger;
}

// Whether the account's ledger is read by walking the entries by date: it holds `largeAccount` lines or more;
// by default 5,000 or a thirty-second of the journal's, whichever is more (then a page of rows is found among
// a few dozen times as many lines). The account's lines are counted from its day totals.
bool _readsByDate(sql::Executor &ex, int64_t accountId, std::optional<int64_t> largeAccount)
{
    int64_t large = 0;
    if (largeAccount) {
        large = std::max<int64_t>(1, *largeAccount);
    } else {
        const sql::SqlValue highest = ex.scalar("SELECT MAX(id) FROM journal_lines");
        const int64_t journal = std::holds_alternative<int64_t>(highest) ? std::get<int64_t>(highest) : 0;
        large = std::max<int64_t>(5000, journal / 32);
    }
    requireDayTotals(ex);
    const sql::SqlValue lines = ex.scalar(kAccountLinesSql, {accountId});
    return (std::holds_alternative<int64_t>(lines) ? std::get<int64_t>(lines) : 0) >= large;
}

} // namespace

AccountLedger accountLedger(sql::Executor &ex, const AppDatabase &db, int64_t accountId, const QDateTime &from,
                            const QDateTime &to)
{
    AccountLedger ledger = _ledgerHead(ex, db, accountId);
    ledger.openingBalance = accountBalanceBefore(ex, accountId, from) * ledgerSign(ledger.type);
    ledger.closingBalance = ledger.openingBalance;
    readLedgerRows(ex, db, ledger, kPeriodSql, {accountId, sql::toEpochSeconds(from), sql::toEpochSeconds(to)},
                   ledgerSign(ledger.type), std::nullopt);
    return ledger;
}

AccountLedger accountLedgerPage(sql::Executor &ex, const AppDatabase &db, int64_t accountId, const QDateTime &from,
                                const QDateTime &to, const std::optional<LedgerCursor> &after, int limit,
                                std::optional<int64_t> largeAccount)
{
    AccountLedger ledger = _ledgerHead(ex, db, accountId);
    const int sign = ledgerSign(ledger.type);
    ledger.openingBalance = after ? after->balance : accountBalanceBefore(ex, accountId, from) * sign;
    ledger.closingBalance = ledger.openingBalance;
    const int64_t fromSeconds = sql::toEpochSeconds(from), toSeconds = sql::toEpochSeconds(to);
    const sql::SqlArgs cursor = ledgerAfterArgs(after, fromSeconds);
    const bool byDate = after ? after->byDate : _readsByDate(ex, accountId, largeAccount);
    if (byDate) {
        const int64_t start = after ? std::max(fromSeconds, after->date) : fromSeconds;
        readLedgerRows(ex, db, ledger, kPageByDateSql,
                       {start, toSeconds, accountId, cursor[0], cursor[1], cursor[2], int64_t(limit) + 1}, sign, limit);
    } else if (!after) {
        // A small account: its first page, or all of it at once when that is all.
        readLedgerRows(ex, db, ledger, kPageByAccountSql,
                       {accountId, fromSeconds, toSeconds, cursor[0], cursor[1], cursor[2], int64_t(limit) + 1}, sign,
                       limit);
    } else {
        // Its other pages come whole: each read sorts the period's lines anyway.
        readLedgerRows(ex, db, ledger, kPageByAccountSql,
                       {accountId, fromSeconds, toSeconds, cursor[0], cursor[1], cursor[2], int64_t(-1)}, sign,
                       std::nullopt);
    }
    if (ledger.next)
        ledger.next->byDate = byDate;
    if (!ledger.complete && !after)
        ledger.periodClosingBalance = accountBalanceBefore(ex, accountId, to) * sign;
    return ledger;
}

QFuture<AccountLedger> accountLedger(AppDatabase &db, int64_t accountId, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, accountId, from, to](sql::Executor &ex) { return accountLedger(ex, db, accountId, from, to); });
}

QFuture<AccountLedger> accountLedgerPage(AppDatabase &db, int64_t accountId, const QDateTime &from,
                                         const QDateTime &to, std::optional<LedgerCursor> after, int limit)
{
    return db.run([&db, accountId, from, to, after, limit](sql::Executor &ex) {
        return accountLedgerPage(ex, db, accountId, from, to, after, limit);
    });
}
