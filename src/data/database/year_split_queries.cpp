/*
 * Moves a business's books into a second database at a split date. The reading half gathers
 * groups, users, settings, highest voucher numbers, accounts and parties with their balances, and
 * items with their stock into an in-memory FinancialYearCarry. The writing half inserts that carry
 * in one transaction, where the balances and stock become openings; the vouchers themselves are
 * not copied. Rows get new ids, so old ids serve only to relink groups to their parents and
 * accounts to their groups. The write order matters: groups before accounts, carried settings
 * before the numbering that overrides them, and the opening postings last.
 */
#include "data/database/year_split_queries.h"

#include "core/accounting/account_type.h"
#include "core/accounting/system_keys.h"
#include "core/format/money.h"
#include "core/invoice/series.h"
#include "data/database/accounting_queries.h"
#include "data/database/app_database.h"
#include "data/database/auth_queries.h"
#include "data/database/party_queries.h"
#include "data/database/settings_queries.h"
#include "data/database/statement_queries.h"
#include "data/sql/column.h"
#include "data/tables/app_settings_table.h"

#include <QSet>

#include <unordered_map>

namespace {

// Every stock movement of an item before the split date, in one grouped statement: the voucher lines as the
// stock ledger counts them, the production runs' outputs and inputs, and the variants' own openings (variants
// are not carried, so their stock arrives on the item).
constexpr const char *kStockMovementsBeforeSql =
    "SELECT item_id, SUM(q) FROM ("
    "SELECT l.item_id AS item_id, CASE v.type WHEN 'purchase' THEN 1 WHEN 'sales_return' THEN 1 WHEN 'sale' THEN -1"
    " WHEN 'purchase_return' THEN -1 ELSE 0 END * COALESCE(l.base_qty, l.qty) AS q"
    " FROM voucher_lines l JOIN vouchers v ON v.id = l.voucher_id"
    " WHERE v.status IS NOT 'cancelled' AND v.date < ?1"
    " UNION ALL "
    "SELECT pl.item_id, CASE pl.role WHEN 'output' THEN pl.qty WHEN 'input' THEN -pl.qty ELSE 0 END"
    " FROM production_lines pl JOIN vouchers v ON v.id = pl.voucher_id"
    " WHERE v.status IS NOT 'cancelled' AND v.date < ?1"
    " UNION ALL "
    "SELECT iv.item_id, iv.opening_stock FROM item_variants iv"
    ") GROUP BY item_id";

// There is no status filter here, unlike the stock query, so a cancelled voucher's number still
// counts as used. MAX ignores NULL numbers and yields NULL for a type that has nothing else. The
// type list has to match carriedNumberingTypes(), since the writer looks the results up by those
// names.
constexpr const char *kHighestNumbersBeforeSql =
    "SELECT type, MAX(number) FROM vouchers WHERE date < ? AND type IN "
    "('sale', 'purchase', 'sales_return', 'purchase_return', 'purchase_order', 'grn', 'quotation', 'sales_order', "
    "'delivery_challan') GROUP BY type";

// Rowid order makes the writer save the settings in the order they were first stored.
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
    // Built once on first use and handed out by reference, so callers may loop over it directly.
    static const std::vector<QString> types = {
        QStringLiteral("sale"),           QStringLiteral("purchase"), QStringLiteral("sales_return"),
        QStringLiteral("purchase_return"), QStringLiteral("purchase_order"), QStringLiteral("grn"),
        QStringLiteral("quotation"),      QStringLiteral("sales_order"), QStringLiteral("delivery_challan")};
    return types;
}

// Sales break the pattern: "sale" gives "invoice_start_number", while "purchase" gives
// "purchase_start_number".
QString startNumberKey(const QString &type)
{
    return type == QLatin1String("sale") ? QStringLiteral("invoice_start_number") : type + QStringLiteral("_start_number");
}

FinancialYearCarry readFinancialYearCarry(sql::Executor &ex, const AppDatabase &db, const QDateTime &splitDate)
{
    FinancialYearCarry carry;
    carry.splitDate = splitDate;
    // The two raw statements below compare voucher dates as whole epoch seconds, with a strict
    // "<", so a voucher dated exactly at the split belongs to the new year.
    const auto at = sql::toEpochSeconds(splitDate);

    carry.groups = db.accountGroups().select(ex, "ORDER BY \"id\"");

    // Accounts: the journal's balance before the split date, on the account's own side. Income and expense
    // are closed: they start the new year at 0 and the year's profit (or loss) joins the capital account.
    std::unordered_map<int64_t, std::pair<double, double>> sums;
    for (const TrialBalanceRow &row : trialBalance(ex, db, splitDate))
        sums[row.accountId] = {row.debit, row.credit};
    const std::vector<Account> accounts = db.accounts().select(ex, "ORDER BY \"id\"");
    double profit = 0;
    std::optional<size_t> capital;
    for (const Account &a : accounts) {
        // An account absent from the trial balance is still carried, with a balance of 0.
        const auto found = sums.find(a.id);
        const double dr = found == sums.end() ? 0 : found->second.first;
        const double cr = found == sums.end() ? 0 : found->second.second;
        const AccountType type = accountTypeFrom(a.type);
        const bool debitSide = type == AccountType::asset || type == AccountType::expense;
        // A positive balance means the account stands on its normal side. An asset with debits of
        // 1000 and credits of 250 gives 750; a liability with debits of 100 and credits of 400
        // gives 300.
        const double balance = r2(debitSide ? dr - cr : cr - dr);
        // The index is taken before this account is appended, so it points at the account itself.
        // If several accounts carry the capital key, the one with the lowest id receives the
        // profit.
        if (a.systemKey == QLatin1String(SystemKey::capital) && !capital)
            capital = carry.accounts.size();
        if (type == AccountType::income)
            profit += balance;
        else if (type == AccountType::expense)
            profit -= balance;
        carry.accounts.emplace_back(a, balance);
    }
    // Income of 500 and expenses of 300 leave a profit of 200, so a capital balance of 10000
    // becomes 10200; a loss lowers it. Without a capital account the profit has nowhere to go, so
    // income and expense keep their balances rather than leaving the openings out of balance.
    if (capital) {
        for (auto &[account, balance] : carry.accounts) {
            const AccountType type = accountTypeFrom(account.type);
            if (type == AccountType::income || type == AccountType::expense)
                balance = 0;
        }
        carry.accounts[*capital].second = r2(carry.accounts[*capital].second + profit);
    }

    const auto partyBalances = partyBalancesAsOf(ex, db, splitDate);
    for (Party &p : db.parties().select(ex, "ORDER BY \"id\"")) {
        const auto found = partyBalances.find(p.id);
        // A party the balance query does not list falls back to its own opening balance. The
        // balance must be worked out before the next line moves the party away.
        const double balance = r2(found == partyBalances.end() ? p.openingBalance : found->second);
        carry.parties.emplace_back(std::move(p), balance);
    }

    std::unordered_map<int64_t, double> movements;
    ex.forEachRow(kStockMovementsBeforeSql, {at}, [&](sql::Statement &st) {
        // Lines without an item are grouped under NULL and belong to no stock figure.
        if (!st.isNull(0))
            movements[st.int64(0)] = st.real(1);
    });
    for (Item &item : db.items().select(ex, "ORDER BY \"id\"")) {
        const auto found = movements.find(item.id);
        // The item's own opening plus its net movement: an opening of 10 and a movement of -4
        // carry 6. Quantities are not rounded, unlike the money balances above.
        const double stock = item.openingStock + (found == movements.end() ? 0.0 : found->second);
        carry.items.emplace_back(std::move(item), stock);
    }

    carry.users = db.users().select(ex, "ORDER BY \"id\"");

    ex.forEachRow(kSettingsSql, {}, [&](sql::Statement &st) {
        const QString key = st.text(0);
        if (!_staysBehind(key))
            carry.settings.emplace_back(key, st.text(1));
    });

    ex.forEachRow(kHighestNumbersBeforeSql, {at}, [&](sql::Statement &st) {
        // A type whose vouchers have no number at all gets no entry, and the writer then leaves
        // its start number alone.
        if (!st.isNull(1))
            carry.highestNumbers[st.text(0)] = st.int64(1);
    });
    return carry;
}

// An exception from any step rolls the whole carry back, so the target never holds half a set of
// books.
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
            // Readiness is judged against the groups inserted in earlier rounds. With C under B
            // under A, the first round inserts A, the second B and the third C, whatever their
            // ids.
            for (const AccountGroup *g : waiting)
                (!g->parentId || groupIds.contains(*g->parentId) ? ready : later).push_back(g);
            // A round that finds nothing ready would repeat for ever, so the remaining groups are
            // dropped. Accounts in them are still carried, but without a group.
            if (ready.empty())
                break;
            for (const AccountGroup *g : ready) {
                AccountGroupsCompanion c = AccountGroupsCompanion::insert(g->name, g->type);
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
        // Balances of 500, 200 and -300 give 700 owed to us and 300 owed by us. Both totals are
        // kept positive because the debtors and creditors balances are each positive on their own
        // side.
        for (const auto &[party, balance] : carry.parties) {
            if (balance > 0)
                owedToUs += balance;
            else
                owedByUs -= balance;
        }

        std::vector<int64_t> accountIds;
        for (const auto &[account, balance] : carry.accounts) {
            AccountsCompanion c = account.toCompanion();
            // The old id is cleared so the target assigns its own. The new ids are collected for
            // the posting step at the end.
            c.id = sql::Value<int64_t>::absent();
            double opening = balance;
            // A debtors balance of 700 whose parties owe 700 opens at 0; without the subtraction
            // the same money would be counted twice.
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
            PartiesCompanion c = party.toCompanion();
            c.id = sql::Value<int64_t>::absent();
            c.openingBalance = balance;
            c.createdAt = D;
            target.parties().insert(ex, c);
        }

        for (const auto &[item, stock] : carry.items) {
            ItemsCompanion c = item.toCompanion();
            c.id = sql::Value<int64_t>::absent();
            c.openingStock = stock;
            c.createdAt = D;
            // Colours, sizes and variants stay in the old book; the item bills as a plain item here.
            c.hasVariants = false;
            target.items().insert(ex, c);
        }

        // The same people sign in with the same rights; no sign-in is remembered.
        for (const AppUser &u : carry.users) {
            UsersCompanion c = UsersCompanion::insert(u.username, u.displayName, u.passwordHash);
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
            // Read back from the target, not from the carry, so this relies on the settings having
            // been saved just above. An empty list leaves the stored setting untouched.
            std::optional<QString> stored = readSetting(ex, target, QStringLiteral("invoice_series_json"));
            std::vector<InvoiceSeries> series = decodeInvoiceSeries(stored);
            if (!series.empty()) {
                for (InvoiceSeries &s : series)
                    s = s.copyWith(1);
                saveSetting(ex, target, QStringLiteral("invoice_series_json"), encodeInvoiceSeries(series));
            }
        } else {
            for (const QString &type : carriedNumberingTypes()) {
                // If the highest sale number before the split was 57, the new book starts at 58. A
                // type with no numbered voucher keeps whatever start number came over with the
                // settings.
                const auto found = carry.highestNumbers.find(type);
                if (found != carry.highestNumbers.end())
                    saveSetting(ex, target, startNumberKey(type), QString::number(found->second + 1));
            }
        }

        // Posting waits until every account and party row is in place, because the party openings
        // land in the debtors and creditors accounts. Parties are read back from the target to get
        // their new ids.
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
    // The carry is complete in memory before the target is touched, so a failed read leaves the
    // target unchanged. The two databases share no transaction.
    const FinancialYearCarry carry =
        source.runSync([&source, splitDate](sql::Executor &ex) { return readFinancialYearCarry(ex, source, splitDate); });
    return target.runSync([&target, &carry, restartNumbering](sql::Executor &ex) {
        return writeFinancialYearCarry(ex, target, carry, restartNumbering);
    });
}
