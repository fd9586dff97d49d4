#include "data/database/ledger_queries.h"

#include "data/database/accounting_queries.h"
#include "data/database/app_database.h"
#include "data/database/ledger_rows.h"
#include "data/database/voucher_queries.h"
#include "data/sql/column.h"

#include <QStringList>

namespace {

// Both reads go through the account's line index: a ledger touches a small share of the journal, and the
// entries' date index would read every line of every entry in the period.
constexpr const char *kOpeningSql =
    "SELECT COALESCE(SUM(jl.debit - jl.credit), 0) FROM journal_lines jl "
    "JOIN journal_entries je ON je.id = jl.entry_id "
    "WHERE jl.account_id = ? AND je.date < ?";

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

} // namespace

QString ledgerReference(const std::optional<QString> &voucherType, std::optional<int64_t> number)
{
    static const QStringList labelled{QStringLiteral("sale"),       QStringLiteral("purchase"),
                                      QStringLiteral("sales_return"), QStringLiteral("purchase_return"),
                                      QStringLiteral("payment_in"), QStringLiteral("payment_out"),
                                      QStringLiteral("expense"),    QStringLiteral("income")};
    return voucherType && labelled.contains(*voucherType) ? _voucherLabel(voucherType, number)
                                                          : QStringLiteral("Opening");
}

QDateTime LocalTimes::at(int64_t seconds)
{
    if (seconds < m_start || seconds >= m_end) {
        const QDateTime local = sql::fromEpochSeconds(seconds);
        m_offset = local.offsetFromUtc();
        const QDate day = local.date();
        const QDateTime start = day.startOfDay(), next = day.addDays(1).startOfDay();
        if (start.offsetFromUtc() == m_offset && next.addSecs(-1).offsetFromUtc() == m_offset) {
            m_start = start.toSecsSinceEpoch();
            m_end = next.toSecsSinceEpoch();
        } else {
            m_start = m_end = 0; // a day with a change of offset: no reuse
            return local;
        }
    }
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::OffsetFromUTC, m_offset);
}

int ledgerSign(AccountType type)
{
    return type == AccountType::asset || type == AccountType::expense ? 1 : -1;
}

AccountLedger accountLedger(sql::Executor &ex, const AppDatabase &db, int64_t accountId, const QDateTime &from,
                            const QDateTime &to)
{
    AccountLedger ledger;
    ledger.account = accountById(ex, db, accountId);
    ledger.type = ledger.account ? accountTypeFrom(ledger.account->type) : AccountType::asset;
    const double s = ledgerSign(ledger.type);

    const int64_t fromSeconds = sql::toEpochSeconds(from);
    const sql::SqlValue opening = ex.scalar(kOpeningSql, {accountId, fromSeconds});
    ledger.openingBalance = (std::holds_alternative<double>(opening) ? std::get<double>(opening)
                                                                      : double(std::get<int64_t>(opening))) * s;

    double balance = ledger.openingBalance;
    LocalTimes times;
    ex.forEachRow(kPeriodSql, {accountId, fromSeconds, sql::toEpochSeconds(to)}, [&](sql::Statement &st) {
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
    return ledger;
}

QFuture<AccountLedger> accountLedger(AppDatabase &db, int64_t accountId, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, accountId, from, to](sql::Executor &ex) { return accountLedger(ex, db, accountId, from, to); });
}
