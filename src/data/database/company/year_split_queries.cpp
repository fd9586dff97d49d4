#include "data/database/company/year_split_queries_worker.h"

#include "core/accounting/account_type.h"
#include "core/accounting/system_keys.h"
#include "core/format/money.h"
#include "core/invoice/series.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/auth/auth_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/store/kept/item_day_stock.h"
#include "data/database/store/kept/party_contribution_sql.h"
#include "data/sql/column.h"
#include "data/tables/app_settings_table.h"

#include <QSet>

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace {

// Balances as of the split date, without visiting every row dated before it.
//
// Vouchers and journal entries are written mostly in date order, so the rows dated before the split date are
// mostly the rows whose id lies below a boundary. Below the boundary the reads take the rows from the covering
// indexes alone (which hold no date) and then set right the few rows on the wrong side, found through the date
// indexes: a row dated on or after the split date below the boundary is taken out, a row dated before it at or
// above the boundary is put in. The figures never depend on how well the boundary was chosen; only the time does.
// Split in the middle of a year of 1,000,000 vouchers, every carried balance reads in 1.2 s (6.6 s before, with
// one date-filtered grouped statement per kind of balance); see bench/year_split_bench and docs/database.md.

constexpr const char *kEntryFromSql = "SELECT id, date FROM journal_entries WHERE id >= ? ORDER BY id LIMIT 1";
constexpr const char *kLastEntrySql = "SELECT MAX(id) FROM journal_entries";
constexpr const char *kVoucherFromSql = "SELECT id, date FROM vouchers WHERE id >= ? ORDER BY id LIMIT 1";
constexpr const char *kLastVoucherSql = "SELECT MAX(id) FROM vouchers";

// Account sums below the boundary (?1), from the covering index (account, debit, credit, entry) alone; the unary
// + keeps the planner off the entry index, which would fetch every line from the table.
constexpr const char *kLinesBelowSql =
    "SELECT account_id, SUM(debit), SUM(credit), COUNT(*) FROM journal_lines WHERE +entry_id < ?1 GROUP BY account_id";
// The lines of the entries on the wrong side: dated on or after ?1 below the boundary ?2, dated before ?1 at or
// above it. The date index holds the entry's id, so the boundary test needs no table row.
constexpr const char *kLinesLateBelowSql =
    "SELECT jl.account_id, SUM(jl.debit), SUM(jl.credit), COUNT(*) "
    "FROM journal_entries je CROSS JOIN journal_lines jl ON jl.entry_id = je.id "
    "WHERE je.date >= ?1 AND +je.id < ?2 GROUP BY jl.account_id";
constexpr const char *kLinesBeforeSql =
    "SELECT jl.account_id, SUM(jl.debit), SUM(jl.credit), COUNT(*) "
    "FROM journal_entries je CROSS JOIN journal_lines jl ON jl.entry_id = je.id "
    "WHERE je.date < ?1 GROUP BY jl.account_id";
constexpr const char *kLinesEarlyAboveSql =
    "SELECT jl.account_id, SUM(jl.debit), SUM(jl.credit), COUNT(*) "
    "FROM journal_entries je CROSS JOIN journal_lines jl ON jl.entry_id = je.id "
    "WHERE je.date < ?1 AND +je.id >= ?2 GROUP BY jl.account_id";

// The voucher types present, one index probe each: the vouchers' only date index is (type, date), so the
// vouchers on the wrong side are found type by type.
#define VARNELO_VOUCHER_TYPES                                                                                         \
    "WITH RECURSIVE t(type) AS (SELECT MIN(type) FROM vouchers UNION ALL "                                            \
    "SELECT (SELECT MIN(type) FROM vouchers WHERE type > t.type) FROM t WHERE t.type IS NOT NULL) "

// Party contributions below the boundary (?1) from the party-balance index alone (it holds the voucher's id).
constexpr const char *kPartiesBelowSql =
    "SELECT v.party_id, SUM(" VARNELO_PARTY_CONTRIBUTION ") FROM vouchers v "
    "WHERE v.party_id IS NOT NULL AND v.status <> 'cancelled' AND +v.id < ?1 GROUP BY v.party_id";
constexpr const char *kPartiesLateBelowSql =
    VARNELO_VOUCHER_TYPES "SELECT v.party_id, SUM(" VARNELO_PARTY_CONTRIBUTION ") "
    "FROM t CROSS JOIN vouchers v ON v.type = t.type AND v.date >= ?1 AND +v.id < ?2 "
    "WHERE v.party_id IS NOT NULL AND v.status <> 'cancelled' GROUP BY v.party_id";
constexpr const char *kPartiesEarlyAboveSql =
    VARNELO_VOUCHER_TYPES "SELECT v.party_id, SUM(" VARNELO_PARTY_CONTRIBUTION ") "
    "FROM t CROSS JOIN vouchers v ON v.type = t.type AND v.date < ?1 AND +v.id >= ?2 "
    "WHERE v.party_id IS NOT NULL AND v.status <> 'cancelled' GROUP BY v.party_id";

// The highest number of a type (?1) before the split date (?2): below the boundary (?3) walking the type's
// numbers down from the top, where a row above the boundary is passed over from the index alone; above it, the
// few vouchers dated before the split date through the (type, date) index.
constexpr const char *kHighestBelowSql =
    "SELECT number FROM vouchers WHERE type = ?1 AND +date < ?2 AND +id < ?3 ORDER BY number DESC LIMIT 1";
constexpr const char *kHighestAboveSql = "SELECT MAX(number) FROM vouchers WHERE type = ?1 AND date < ?2 AND +id >= ?3";

#undef VARNELO_VOUCHER_TYPES

struct Boundary
{
    int64_t id = 0;   // rows below it are (nearly all) dated before the split date
    int64_t last = 0; // the highest id of the table
};

// The boundary: a binary search over the ids, probing one row's date at a time, for where the dates pass `at`.
Boundary _dateBoundary(sql::Executor &ex, const char *rowFromSql, const char *lastIdSql, int64_t at)
{
    const sql::SqlValue last = ex.scalar(lastIdSql);
    if (!std::holds_alternative<int64_t>(last))
        return {};
    int64_t low = 0;
    int64_t high = std::get<int64_t>(last) + 1;
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        const auto row = ex.selectOne(rowFromSql, {middle});
        if (row && sql::FieldTraits<int64_t>::fromSql(row->at(1)) < at)
            low = sql::FieldTraits<int64_t>::fromSql(row->at(0)) + 1;
        else
            high = middle;
    }
    return {low, std::get<int64_t>(last)};
}

struct AccountSums
{
    double debit = 0;
    double credit = 0;
    int64_t lines = 0;
};

void _addSums(sql::Executor &ex, const char *sqlText, const sql::SqlArgs &args, double sign,
              std::unordered_map<int64_t, AccountSums> &into)
{
    ex.forEachRow(sqlText, args, [&](sql::Statement &st) {
        AccountSums &s = into[st.int64(0)];
        s.debit += sign * st.real(1);
        s.credit += sign * st.real(2);
        s.lines += int64_t(sign) * st.int64(3);
    });
}

// Every account's debit and credit before `at`; an account none of whose lines is dated before it has exactly 0.
std::unordered_map<int64_t, AccountSums> _accountSumsBefore(sql::Executor &ex, int64_t at)
{
    const Boundary boundary = _dateBoundary(ex, kEntryFromSql, kLastEntrySql, at);
    std::unordered_map<int64_t, AccountSums> sums;
    // Early in the books the few entries before the date are cheaper to read through the date index alone.
    if (boundary.id < boundary.last / 8) {
        _addSums(ex, kLinesBeforeSql, {at}, 1, sums);
        return sums;
    }
    _addSums(ex, kLinesBelowSql, {boundary.id}, 1, sums);
    _addSums(ex, kLinesLateBelowSql, {at, boundary.id}, -1, sums);
    _addSums(ex, kLinesEarlyAboveSql, {at, boundary.id}, 1, sums);
    for (auto &[account, s] : sums)
        if (s.lines == 0)
            s = {};
    return sums;
}

// Every party's vouchers before `at`, summed as the party balance counts them (the opening not included).
std::unordered_map<int64_t, double> _partyMovementsBefore(sql::Executor &ex, int64_t at, int64_t boundary)
{
    std::unordered_map<int64_t, double> sums;
    const auto add = [&](const char *sqlText, const sql::SqlArgs &args, double sign) {
        ex.forEachRow(sqlText, args, [&](sql::Statement &st) { sums[st.int64(0)] += sign * st.real(1); });
    };
    add(kPartiesBelowSql, {boundary}, 1);
    add(kPartiesLateBelowSql, {at, boundary}, -1);
    add(kPartiesEarlyAboveSql, {at, boundary}, 1);
    return sums;
}

// Money carried never shows as "-0".
double _carried(double amount)
{
    return r2(amount) + 0.0;
}

constexpr const char *kSettingsSql = "SELECT \"key\", \"value\" FROM app_settings ORDER BY rowid";

// Settings that belong to the old file rather than to the business: a remembered sign-in, a pending password
// reset, and the times of that file's own copies (the new book has none yet, so its first copy is taken at once).
bool _staysBehind(const QString &key)
{
    static const QSet<QString> keys = {QString::fromLatin1(auth::kSessionUserIdKey),
                                       QString::fromLatin1(auth::kSessionExpiresKey),
                                       QString::fromLatin1(auth::kResetNonceKey),
                                       QString::fromLatin1(auth::kResetAtKey),
                                       QStringLiteral("last_auto_backup_at"),
                                       QStringLiteral("last_manual_backup_at")};
    return keys.contains(key);
}

} // namespace

const std::vector<QString> &carriedNumberingTypes()
{
    static const std::vector<QString> types = {
        QStringLiteral("sale"),           QStringLiteral("purchase"), QStringLiteral("sales_return"),
        QStringLiteral("purchase_return"), QStringLiteral("purchase_order"), QStringLiteral("grn"),
        QStringLiteral("quotation"),      QStringLiteral("sales_order"), QStringLiteral("delivery_challan")};
    return types;
}

QString startNumberKey(const QString &type)
{
    return type == QLatin1String("sale") ? QStringLiteral("invoice_start_number") : type + QStringLiteral("_start_number");
}

FinancialYearCarry readFinancialYearCarry(sql::Executor &ex, const AppDatabase &db, const QDateTime &splitDate)
{
    FinancialYearCarry carry;
    carry.splitDate = splitDate;
    const auto at = sql::toEpochSeconds(splitDate);

    carry.groups = db.accountGroups().select(ex, "ORDER BY \"id\"");

    // Accounts: the journal's balance before the split date, on the account's own side. Income and expense
    // are closed: they start the new year at 0 and the year's profit (or loss) joins the capital account.
    const std::unordered_map<int64_t, AccountSums> sums = _accountSumsBefore(ex, at);
    const std::vector<Account> accounts = db.accounts().select(ex, "ORDER BY \"id\"");
    double profit = 0;
    std::optional<size_t> capital;
    for (const Account &a : accounts) {
        const auto found = sums.find(a.id);
        const double dr = found == sums.end() ? 0 : found->second.debit;
        const double cr = found == sums.end() ? 0 : found->second.credit;
        const AccountType type = accountTypeFrom(a.type);
        const bool debitSide = type == AccountType::asset || type == AccountType::expense;
        const double balance = _carried(debitSide ? dr - cr : cr - dr);
        if (a.systemKey == QLatin1String(SystemKey::capital) && !capital)
            capital = carry.accounts.size();
        if (type == AccountType::income)
            profit += balance;
        else if (type == AccountType::expense)
            profit -= balance;
        carry.accounts.emplace_back(a, balance);
    }
    if (capital) {
        for (auto &[account, balance] : carry.accounts) {
            const AccountType type = accountTypeFrom(account.type);
            if (type == AccountType::income || type == AccountType::expense)
                balance = 0;
        }
        carry.accounts[*capital].second = _carried(carry.accounts[*capital].second + profit);
    }

    const int64_t boundary = _dateBoundary(ex, kVoucherFromSql, kLastVoucherSql, at).id;
    const auto partyMovements = _partyMovementsBefore(ex, at, boundary);
    for (Party &p : db.parties().select(ex, "ORDER BY \"id\"")) {
        const auto found = partyMovements.find(p.id);
        const double balance = _carried(p.openingBalance + (found == partyMovements.end() ? 0.0 : found->second));
        carry.parties.emplace_back(std::move(p), balance);
    }

    // Each item's stock before the split date by the one movement rule, from the items' kept stock by day (the
    // figure the old book's closing stock is valued from). Variants are not carried, so their openings and lines
    // arrive on the item.
    requireItemDayStock(ex);
    std::unordered_map<int64_t, double> stockBefore;
    forEachItemStockBefore(ex, at, [&](int64_t item, double qty, double) { stockBefore.emplace(item, qty); });
    for (Item &item : db.items().select(ex, "ORDER BY \"id\"")) {
        const auto found = stockBefore.find(item.id);
        const double stock = found == stockBefore.end() ? item.openingStock : found->second;
        carry.items.emplace_back(std::move(item), stock);
    }

    carry.users = db.users().select(ex, "ORDER BY \"id\"");

    ex.forEachRow(kSettingsSql, {}, [&](sql::Statement &st) {
        const QString key = st.text(0);
        if (!_staysBehind(key))
            carry.settings.emplace_back(key, st.text(1));
    });

    for (const QString &type : carriedNumberingTypes()) {
        std::optional<int64_t> highest;
        for (const char *sqlText : {kHighestBelowSql, kHighestAboveSql}) {
            const sql::SqlValue number = ex.scalar(sqlText, {type, at, boundary});
            if (std::holds_alternative<int64_t>(number))
                highest = std::max(highest.value_or(std::get<int64_t>(number)), std::get<int64_t>(number));
        }
        if (highest)
            carry.highestNumbers[type] = *highest;
    }
    return carry;
}

FinancialYearSplitSummary writeFinancialYearCarry(sql::Executor &ex, AppDatabase &target,
                                                  const FinancialYearCarry &carry, bool restartNumbering)
{
    return sql::transaction(ex, [&] {
        const QDateTime &D = carry.splitDate;

        // Groups, parents first, in rounds: a group whose parent is missing or on a cycle is never copied.
        std::unordered_map<int64_t, int64_t> groupIds;
        std::vector<const AccountGroup *> waiting;
        for (const AccountGroup &g : carry.groups)
            waiting.push_back(&g);
        while (!waiting.empty()) {
            std::vector<const AccountGroup *> ready;
            std::vector<const AccountGroup *> later;
            for (const AccountGroup *g : waiting)
                (!g->parentId || groupIds.contains(*g->parentId) ? ready : later).push_back(g);
            if (ready.empty())
                break;
            for (const AccountGroup *g : ready) {
                AccountGroupsChanges c = AccountGroupsChanges::insert(g->name, g->type);
                c.parentId = g->parentId ? std::optional<int64_t>(groupIds.at(*g->parentId)) : std::nullopt;
                c.sortOrder = g->sortOrder;
                c.createdAt = g->createdAt;
                groupIds[g->id] = target.accountGroups().insert(ex, c);
            }
            waiting = std::move(later);
        }

        // Receivables and payables are carried once: the party openings post into debtors and creditors, so
        // those two ledgers keep only what the parties do not account for.
        double owedToUs = 0;
        double owedByUs = 0;
        for (const auto &[party, balance] : carry.parties) {
            if (balance > 0)
                owedToUs += balance;
            else
                owedByUs -= balance;
        }

        std::vector<int64_t> accountIds;
        for (const auto &[account, balance] : carry.accounts) {
            AccountsChanges c = account.toChanges();
            c.id = sql::Value<int64_t>::absent();
            double opening = balance;
            if (account.systemKey == QLatin1String(SystemKey::debtors))
                opening = r2(balance - owedToUs);
            else if (account.systemKey == QLatin1String(SystemKey::creditors))
                opening = r2(balance - owedByUs);
            c.openingBalance = opening;
            const auto group = account.groupId ? groupIds.find(*account.groupId) : groupIds.end();
            c.groupId = group != groupIds.end() ? std::optional<int64_t>(group->second) : std::nullopt;
            c.createdAt = D;
            accountIds.push_back(target.accounts().insert(ex, c));
        }

        for (const auto &[party, balance] : carry.parties) {
            PartiesChanges c = party.toChanges();
            c.id = sql::Value<int64_t>::absent();
            c.openingBalance = balance;
            c.createdAt = D;
            target.parties().insert(ex, c);
        }

        for (const auto &[item, stock] : carry.items) {
            ItemsChanges c = item.toChanges();
            c.id = sql::Value<int64_t>::absent();
            c.openingStock = stock;
            c.createdAt = D;
            // Colours, sizes and variants stay in the old book; the item bills as a plain item here.
            c.hasVariants = false;
            target.items().insert(ex, c);
        }

        // The same people sign in with the same rights; no sign-in is remembered.
        for (const AppUser &u : carry.users) {
            UsersChanges c = UsersChanges::insert(u.username, u.displayName, u.passwordHash);
            c.role = u.role;
            c.active = u.active;
            c.createdAt = u.createdAt;
            target.users().insert(ex, c);
        }

        for (const auto &[key, value] : carry.settings)
            saveSetting(ex, target, key, value);

        if (restartNumbering) {
            for (const QString &type : carriedNumberingTypes())
                saveSetting(ex, target, startNumberKey(type), QStringLiteral("1"));
            std::optional<QString> stored = readSetting(ex, target, QStringLiteral("invoice_series_json"));
            std::vector<InvoiceSeries> series = decodeInvoiceSeries(stored);
            if (!series.empty()) {
                for (InvoiceSeries &s : series)
                    s = s.copyWith(1);
                saveSetting(ex, target, QStringLiteral("invoice_series_json"), encodeInvoiceSeries(series));
            }
        } else {
            for (const QString &type : carriedNumberingTypes()) {
                const auto found = carry.highestNumbers.find(type);
                if (found != carry.highestNumbers.end())
                    saveSetting(ex, target, startNumberKey(type), QString::number(found->second + 1));
            }
        }

        for (int64_t id : accountIds)
            postAccountOpening(ex, target, id);
        for (const Party &p : target.parties().select(ex, "ORDER BY \"id\""))
            postPartyOpening(ex, target, p.id);

        return FinancialYearSplitSummary{int(carry.accounts.size()), int(carry.parties.size()),
                                         int(carry.items.size())};
    });
}

FinancialYearSplitSummary splitFinancialYearInto(AppDatabase &source, AppDatabase &target, bool restartNumbering,
                                                 const QDateTime &splitDate)
{
    const FinancialYearCarry carry =
        source.runSync([&source, splitDate](sql::Executor &ex) { return readFinancialYearCarry(ex, source, splitDate); });
    return target.runSync([&target, &carry, restartNumbering](sql::Executor &ex) {
        return writeFinancialYearCarry(ex, target, carry, restartNumbering);
    });
}
