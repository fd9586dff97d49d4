#include "data/database/reports/kpi_queries_worker.h"

#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/items/stock_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/local_times.h"
#include "data/database/store/kept/day_sql.h"
#include "data/database/store/kept/day_totals.h"
#include "data/database/store/kept/item_day_sales.h"
#include "data/database/store/kept/party_totals.h"
#include "data/database/store/kept/party_contribution_sql.h"
#include "data/database/vouchers/amount_paid_sql.h"
#include "data/sql/column.h"
#include "data/sql/executor.h"
#include "data/tables/voucher_credit_adjustments_table.h"
#include "data/tables/vouchers_table.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

// ---- Ageing and business indicators

namespace kpisql {

// Every active voucher of a party dated up to now, with what it adds to the party's balance (the same
// expression every party balance sums), and the parties with their opening balances.
// Whether a voucher is a return of the schedule's kind is answered by SQL, so the walk reads no text but the
// document number of what it keeps.
const char *const kAgeingRows =
    "SELECT v.id, v.type = ?2 AS is_return, v.number, v.doc_no, v.date, v.party_id, v.source_voucher_id, "
    VARNELO_PARTY_CONTRIBUTION " AS amount "
    "FROM vouchers v WHERE v.party_id IS NOT NULL AND v.status <> 'cancelled' AND v.date < ?1";
// With each party that has an opening balance, the date its ledger shows that opening at: its opening entry's.
const char *const kAgeingParties =
    "SELECT p.id, p.name, p.opening_balance, p.created_at, CASE WHEN p.opening_balance <> 0 THEN "
    "(SELECT MIN(je.date) FROM journal_entries je WHERE je.party_opening_for = p.id) END FROM parties p";

// One party's vouchers up to now (dated before ?2) that raise what is owed on the schedule's side (?3: 1 for receivables,
// -1 for payables), newest first, with what each adds on that side in paise and what the returns tied to it took
// back: the returns of the schedule's type (?4) of the same party up to now, not cancelled, that lower what is
// owed. The walk reads the party's (party, date, id) index from its end, and the voucher rows only for the bills
// read; the returns come through their source index (the unary pluses keep the party and type indexes out).
// The last column tells a bill of the schedule's type (?5) from another voucher that raised what is owed.
const char *const kAgeingPartyBills =
    "SELECT v.id, v.number, v.doc_no, v.date, ?3 * " VARNELO_PAISE(VARNELO_PARTY_CONTRIBUTION_OF("v")) ", "
    "-?3 * (SELECT COALESCE(SUM(" VARNELO_PAISE(VARNELO_PARTY_CONTRIBUTION_OF("r")) "), 0) FROM vouchers r "
    "WHERE r.source_voucher_id = v.id AND +r.type = ?4 AND +r.party_id = v.party_id AND r.status <> 'cancelled' "
    "AND +r.date < ?2 AND ?3 * (" VARNELO_PARTY_CONTRIBUTION_OF("r") ") <= 0), v.type = ?5 "
    "FROM vouchers v WHERE v.party_id = ?1 AND v.date < ?2 AND v.status <> 'cancelled' "
    "AND ?3 * (" VARNELO_PARTY_CONTRIBUTION ") > 0 ORDER BY v.date DESC, v.id DESC";

// The plain reading of the profit snapshot's revenue and cost: one walk over the window's sale lines. The
// snapshot reads the items' sales by day instead; this is what they must equal.
const char *const kProfitSnapshot =
    "SELECT COALESCE(SUM(l.taxable_value), 0) AS revenue, "
    "COALESCE(SUM(COALESCE(l.base_qty, l.qty) * i.purchase_price), 0) AS cogs "
    "FROM vouchers v JOIN voucher_lines l ON l.voucher_id = v.id LEFT JOIN items i ON i.id = l.item_id "
    "WHERE v.type = 'sale' AND v.status != 'cancelled' AND v.date >= ?1 AND v.date < ?2";

const char *const kItemPrices = "SELECT id, purchase_price FROM items";
// The end of every window that has none: the first moment of the year 10000.
const int64_t kNoLaterThan = 253402300800;

// The running expenses of a window and the cash position come from the day totals (day_totals.h): the
// accounts are read here, their sums there.
const char *const kOpexAccounts =
    "SELECT id FROM accounts WHERE type = 'expense' AND system_key IS NOT 'purchases'";
// Money on hand is every money account: the cash and bank system accounts and every account flagged as a bank
// account (a second bank ledger counts in the bank figure).
const char *const kCashAccounts =
    "SELECT CASE WHEN system_key IN ('cash', 'debtors', 'creditors') THEN system_key ELSE 'bank' END, id "
    "FROM accounts WHERE system_key IN ('cash', 'bank', 'debtors', 'creditors') OR is_bank_account = 1";

const char *const kDailySales =
    "SELECT date, total FROM vouchers WHERE type = 'sale' AND status != 'cancelled' AND date >= ? AND date < ? "
    "ORDER BY date";

} // namespace kpisql

namespace {

constexpr const char *kItemRanking =
    "SELECT i.id, i.name, SUM(l.taxable_value) AS revenue, "
    "SUM(l.taxable_value - COALESCE(l.base_qty, l.qty) * i.purchase_price) AS profit "
    "FROM vouchers v JOIN voucher_lines l ON l.voucher_id = v.id JOIN items i ON i.id = l.item_id "
    "WHERE v.type = 'sale' AND v.status != 'cancelled' AND v.date >= ? AND v.date < ? GROUP BY i.id ";

constexpr const char *kSalesSums =
    "SELECT COALESCE(SUM(v.total), 0) AS billed, COALESCE(SUM(" VARNELO_AMOUNT_PAID_OF("v") "), 0) AS collected "
    "FROM vouchers v WHERE v.type = 'sale' AND v.status != 'cancelled' AND v.date >= ? AND v.date < ?";

sql::SqlValue _at(const QDateTime &moment)
{
    return sql::toEpochSeconds(moment);
}

std::vector<NamedAmount> _itemRanking(sql::Executor &ex, const QDateTime &from, const QDateTime &to,
                                      const std::string &tail, sql::SqlArgs extra)
{
    sql::SqlArgs args{_at(from), _at(to)};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<NamedAmount> out;
    ex.forEachRow(std::string(kItemRanking) + tail, args, [&](sql::Statement &st) {
        const double revenue = st.real(2), profit = st.real(3);
        out.push_back({st.text(1), profit, revenue == 0 ? 0 : profit / revenue * 100});
    });
    return out;
}

} // namespace

// The dues of a party are worked out from the same vouchers as its balance. Each voucher that raises what is
// owed on the schedule's side (a sale for receivables, a purchase for payables) is an open item; a return made
// against a bill first lowers that bill; every other credit (receipts or payments, returns without a bill, an
// opening balance on the other side) is applied to the party's oldest open items first. So a party's dues add up
// to its balance when the balance is on the schedule's side, and to nothing otherwise. Stored amounts paid are
// left as they are: this is a reading, not an allocation.
//
// Credits applied oldest first leave open exactly the newest items whose dues add up to the balance. So the
// balance before now comes from the kept party totals (party_totals.h), and each party with a balance on the
// schedule's side reads only its newest bills, newest first, through the (party, date, id) index, until the
// balance is covered; the returns tied to a bill come with it. All amounts are whole paise: a due is shown when
// at least one paisa is open.
namespace {

// One item the ageing leaves open, and whether it is a bill of the schedule's type (a sale or a purchase).
struct OpenItem
{
    AgeingRow row;
    int64_t duePaise = 0;
    int64_t seconds = 0;
    bool bill = false;
};

// Every party's open items, or with `only` those of the parties it lists; `bill` marks those of `markedType` (the
// schedule's bills unless another type is given).
std::vector<OpenItem> _openItems(sql::Executor &ex, const AppDatabase &db, const QString &returnType,
                                 const QString &billType, const QDateTime &now,
                                 const std::unordered_set<int64_t> *only = nullptr,
                                 const QString *markedType = nullptr)
{
    // Receivables count what the party owes the business (its balance), payables what the business owes it.
    const int64_t side = billType == QLatin1String("purchase") ? -1 : 1;
    // Now is the whole of its second: a voucher saved in the second of the read (dated in whole seconds) is in.
    const int64_t before = sql::toEpochSeconds(now) + 1;
    std::optional<std::optional<int64_t>> openingDate; // the profile's, read once when needed
    const std::unordered_map<int64_t, int64_t> voucherPaise = partyVoucherPaise(ex, before);
    struct PartyOpening
    {
        QString name;
        int64_t openingPaise = 0; // on the schedule's side
        int64_t openingAt = 0;
    };
    // Parties in the order of the table, held in a hashed map: its walk gives the rows' party order.
    std::unordered_map<int64_t, PartyOpening> parties;
    ex.forEachRow(kpisql::kAgeingParties, {}, [&](sql::Statement &st) {
        PartyOpening &party = parties[st.int64(0)];
        party.name = st.text(1);
        party.openingPaise = side * int64_t(std::llround(st.real(2) * 100));
        if (!st.isNull(4)) {
            party.openingAt = st.int64(4);
        } else if (party.openingPaise != 0) {
            // An opening the ledger has not posted: dated as posting would date it, at the profile's opening
            // date or else when the party was added.
            if (!openingDate) {
                const QDateTime profile = _openingBalanceDate(ex, db, QDateTime());
                openingDate = profile.isValid() ? std::optional<int64_t>(sql::toEpochSeconds(profile)) : std::nullopt;
            }
            party.openingAt = openingDate->value_or(st.isNull(3) ? 0 : st.int64(3));
        }
    });
    std::vector<OpenItem> rows;
    LocalTimes times;
    std::vector<OpenItem> newestFirst;
    for (const auto &[partyId, party] : parties) {
        if (only && !only->count(partyId))
            continue;
        const auto vouchers = voucherPaise.find(partyId);
        int64_t open = party.openingPaise + side * (vouchers == voucherPaise.end() ? 0 : vouchers->second);
        if (open <= 0)
            continue;
        newestFirst.clear();
        ex.forEachRowWhile(kpisql::kAgeingPartyBills,
                           {partyId, before, side, returnType, markedType ? *markedType : billType},
                           [&](sql::Statement &st) {
            const int64_t due = st.int64(4) - st.int64(5);
            if (due <= 0)
                return true;
            const int64_t shown = std::min(due, open);
            open -= shown;
            const QString docNo = st.isNull(2) ? QString() : st.text(2);
            newestFirst.push_back({{st.int64(0), partyId, party.name,
                                    docNo.isEmpty() ? QStringLiteral("#") + QString::number(st.int64(1)) : docNo,
                                    times.at(st.int64(3)), double(shown) / 100.0},
                                   shown, st.int64(3), st.int64(6) != 0});
            return open > 0;
        });
        // What the bills leave open is the opening balance's, dated as the party's ledger dates it.
        if (open > 0 && party.openingPaise > 0) {
            const int64_t date = party.openingAt;
            const int64_t shown = std::min(open, party.openingPaise);
            rows.push_back({{0, partyId, party.name, QStringLiteral("Opening balance"), times.at(date),
                             double(shown) / 100.0},
                            shown, date, false});
        }
        rows.insert(rows.end(), std::make_move_iterator(newestFirst.rbegin()),
                    std::make_move_iterator(newestFirst.rend()));
    }
    return rows;
}

} // namespace

std::vector<AgeingRow> ageingRows(sql::Executor &ex, const AppDatabase &db, const QString &returnType,
                                               const QString &billType, const QDateTime &now)
{
    std::vector<AgeingRow> rows;
    std::vector<OpenItem> items = _openItems(ex, db, returnType, billType, now);
    rows.reserve(items.size());
    for (OpenItem &item : items)
        rows.push_back(std::move(item.row));
    return rows;
}

namespace {

// A sale or purchase is open in its own schedule (receivables, payables). A return is open in the other one: a
// sales return not set against what the customer owes leaves the business owing the customer (payables), a
// purchase return the supplier owing the business (receivables).
std::unordered_map<int64_t, OpenBill> _openDues(sql::Executor &ex, const AppDatabase &db, const QString &type,
                                                const QDateTime &now,
                                                const std::unordered_set<int64_t> *only)
{
    const bool payables = type == QLatin1String("purchase") || type == QLatin1String("sales_return");
    const QString billType = payables ? QStringLiteral("purchase") : QStringLiteral("sale");
    const QString returnType = payables ? QStringLiteral("purchase_return") : QStringLiteral("sales_return");
    std::unordered_map<int64_t, OpenBill> dues;
    for (const OpenItem &item : _openItems(ex, db, returnType, billType, now, only, &type))
        if (item.bill)
            dues[item.row.voucherId] = {item.duePaise, item.seconds};
    return dues;
}

} // namespace

std::unordered_map<int64_t, OpenBill> openDues(sql::Executor &ex, const AppDatabase &db, const QString &type,
                                               const QDateTime &now)
{
    return _openDues(ex, db, type, now, nullptr);
}

std::unordered_map<int64_t, OpenBill> openDues(sql::Executor &ex, const AppDatabase &db, const QString &type,
                                               const QDateTime &now, const std::unordered_set<int64_t> &parties)
{
    return _openDues(ex, db, type, now, &parties);
}

std::vector<AgeingRow> receivableAgeingRows(sql::Executor &ex, const AppDatabase &db, const QDateTime &now)
{
    return ageingRows(ex, db, QStringLiteral("sales_return"), QStringLiteral("sale"), now);
}

std::vector<AgeingRow> payableAgeingRows(sql::Executor &ex, const AppDatabase &db, const QDateTime &now)
{
    return ageingRows(ex, db, QStringLiteral("purchase_return"), QStringLiteral("purchase"), now);
}

ProfitSnapshot profitSnapshot(sql::Executor &ex, const AppDatabase &, const QDateTime &from,
                                          const QDateTime &to)
{
    // Revenue and cost from the items' sales by day (item_day_sales.h), the cost at each item's present purchase
    // price; the running expenses from the day totals.
    requireItemDaySales(ex);
    const ItemSalesMap sales = itemSalesBetween(ex, sql::toEpochSeconds(from), sql::toEpochSeconds(to));
    ProfitSnapshot snapshot;
    int64_t revenuePaise = 0;
    for (const ItemSales &s : sales)
        revenuePaise += s.taxablePaise;
    snapshot.revenue = double(revenuePaise) / 100.0;
    if (!sales.isEmpty()) {
        ex.forEachRow(kpisql::kItemPrices, {}, [&](sql::Statement &st) {
            const auto found = sales.constFind(st.int64(0));
            if (found != sales.constEnd() && !st.isNull(1))
                snapshot.cogs += found->baseQty * st.real(1);
        });
    }
    requireDayTotals(ex);
    const AccountPaiseMap sums = accountSumsBetween(ex, sql::toEpochSeconds(from), sql::toEpochSeconds(to));
    int64_t opexPaise = 0;
    ex.forEachRow(kpisql::kOpexAccounts, {}, [&](sql::Statement &st) {
        const AccountPaise s = sums.value(st.int64(0));
        opexPaise += s.debit - s.credit;
    });
    snapshot.opex = double(opexPaise) / 100.0;
    return snapshot;
}

std::vector<NamedAmount> topItemsByProfit(sql::Executor &ex, const AppDatabase &, const QDateTime &from,
                                                      const QDateTime &to)
{
    return _itemRanking(ex, from, to, "ORDER BY profit DESC LIMIT ?", {int64_t(kTopLimit)});
}

std::vector<NamedAmount> topItemsByMargin(sql::Executor &ex, const AppDatabase &, const QDateTime &from,
                                                      const QDateTime &to)
{
    return _itemRanking(ex, from, to, "HAVING SUM(l.taxable_value) >= ? ORDER BY (profit / revenue) DESC LIMIT ?",
                        {kMarginFloor, int64_t(kTopLimit)});
}

CashPosition cashPosition(sql::Executor &ex, const AppDatabase &)
{
    requireDayTotals(ex);
    QHash<QString, int64_t> net; // in paise
    ex.forEachRow(kpisql::kCashAccounts, {}, [&](sql::Statement &st) {
        net[st.text(0)] += accountNetPaiseBetween(ex, st.int64(1), std::nullopt, std::nullopt);
    });
    const auto of = [&](const char *kind) { return double(net.value(QString::fromLatin1(kind))) / 100.0; };
    return {of("cash"), of("bank"), of("debtors"), -of("creditors")};
}

std::optional<double> collectionRate(sql::Executor &ex, const AppDatabase &, const QDateTime &from,
                                                 const QDateTime &to)
{
    const std::optional<sql::Row> row = ex.selectOne(kSalesSums, {_at(from), _at(to)});
    const double billed = row ? sql::realOf(row->at(0)) : 0, collected = row ? sql::realOf(row->at(1)) : 0;
    if (billed > 0)
        return collected / billed * 100;
    return std::nullopt;
}

std::optional<double> daysSalesOutstanding(sql::Executor &ex, const AppDatabase &db,
                                                       const QDateTime &from, const QDateTime &to)
{
    const double sales = salesTotal(ex, db, from, to);
    if (sales <= 0)
        return std::nullopt;
    const qint64 days = std::clamp<qint64>(from.secsTo(to) / (24 * 3600), 1, 3650);
    return cashPosition(ex, db).debtors / (sales / double(days));
}

std::vector<NamedAmount> deadStock(sql::Executor &ex, const AppDatabase &db, const QDateTime &since)
{
    // Stock is the items list's own (stockSummary: openings, the variants' openings and every voucher and
    // production line by the one movement rule, from the kept stock by month); the items sold since the date come
    // from the kept sales by day. There is no upper date bound: a sale dated later than today moves its item too.
    requireItemDaySales(ex);
    const ItemSalesMap sold = itemSalesBetween(ex, sql::toEpochSeconds(since), kpisql::kNoLaterThan);
    std::unordered_map<int64_t, double> prices;
    ex.forEachRow(kpisql::kItemPrices, {}, [&](sql::Statement &st) { prices.emplace(st.int64(0), st.real(1)); });
    struct Candidate
    {
        const StockSummaryRow *item;
        double value;
    };
    const std::vector<StockSummaryRow> stock = stockSummary(ex, db);
    std::vector<Candidate> dead;
    for (const StockSummaryRow &row : stock)
        if (row.stock > 0 && !sold.contains(row.id))
            dead.push_back({&row, itemStockValue(row.stock, prices[row.id])});
    // By value, items of one value in the list's (name) order.
    std::stable_sort(dead.begin(), dead.end(), [](const Candidate &a, const Candidate &b) { return a.value > b.value; });
    std::vector<NamedAmount> out;
    for (size_t i = 0; i < dead.size() && i < size_t(kDeadStockLimit); ++i)
        out.push_back({dead[i].item->name, dead[i].value, dead[i].item->stock});
    return out;
}

std::vector<NamedAmount> topCustomers(sql::Executor &ex, const AppDatabase &, const QDateTime &from,
                                                  const QDateTime &to)
{
    static constexpr const char *kSql =
        "SELECT p.id, p.name, SUM(v.total) AS amount, COUNT(*) AS bills FROM vouchers v "
        "JOIN parties p ON p.id = v.party_id WHERE v.type = 'sale' AND v.status != 'cancelled' "
        "AND v.date >= ? AND v.date < ? GROUP BY p.id ORDER BY amount DESC LIMIT ?";
    std::vector<NamedAmount> out;
    ex.forEachRow(kSql, {_at(from), _at(to), int64_t(kTopLimit)},
                  [&](sql::Statement &st) { out.push_back({st.text(1), st.real(2), double(st.int64(3))}); });
    return out;
}

std::vector<DayPoint> dailySales(sql::Executor &ex, const AppDatabase &, const QDateTime &from,
                                             const QDateTime &to)
{
    const QDate first = from.date(), end = to.date();
    if (!first.isValid() || !end.isValid() || end <= first)
        return {};
    std::vector<DayPoint> points;
    points.reserve(size_t(first.daysTo(end)));
    for (QDate day = first; day < end; day = day.addDays(1))
        points.push_back({day.startOfDay(), 0, 0});
    LocalTimes times;
    ex.forEachRow(kpisql::kDailySales, {_at(from), _at(to)}, [&](sql::Statement &st) {
        const qint64 index = first.daysTo(times.at(st.int64(0)).date());
        if (index < 0 || index >= qint64(points.size()))
            return; // the day of `to`, when `to` is not at midnight
        points[size_t(index)].total += st.real(1);
        points[size_t(index)].bills += 1;
    });
    return points;
}

double salesTotal(sql::Executor &ex, const AppDatabase &, const QDateTime &from, const QDateTime &to)
{
    return sql::realOf(ex.scalar("SELECT COALESCE(SUM(total), 0) AS t FROM vouchers WHERE type = 'sale' "
                                 "AND status != 'cancelled' AND date >= ? AND date < ?",
                                 {_at(from), _at(to)}));
}

int64_t invoicesMissingGstin(sql::Executor &ex, const AppDatabase &, const QDateTime &from,
                                         const QDateTime &to)
{
    const sql::SqlValue c =
        ex.scalar("SELECT COUNT(*) AS c FROM vouchers v JOIN parties p ON p.id = v.party_id "
                  "WHERE v.type = 'sale' AND v.status != 'cancelled' AND v.date >= ? AND v.date < ? "
                  "AND (p.gstin IS NULL OR p.gstin = '')",
                  {_at(from), _at(to)});
    return std::holds_alternative<int64_t>(c) ? std::get<int64_t>(c) : 0;
}

// ---- on the worker, for screens

QFuture<std::vector<AgeingRow>> receivableAgeingRows(AppDatabase &db, const QDateTime &now)
{
    return db.run([&db, now](sql::Executor &ex) { return receivableAgeingRows(ex, db, now); });
}

QFuture<std::vector<AgeingRow>> payableAgeingRows(AppDatabase &db, const QDateTime &now)
{
    return db.run([&db, now](sql::Executor &ex) { return payableAgeingRows(ex, db, now); });
}

QFuture<std::vector<AgeingBucket>> receivableAgeing(AppDatabase &db, const QDateTime &now, std::vector<int> bucketDays)
{
    return db.run([&db, now, days = std::move(bucketDays)](sql::Executor &ex) {
        return bucketizeAgeing(receivableAgeingRows(ex, db, now), days, now);
    });
}

QFuture<ProfitSnapshot> profitSnapshot(AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, from, to](sql::Executor &ex) { return profitSnapshot(ex, db, from, to); });
}

QFuture<std::vector<NamedAmount>> topItemsByProfit(AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, from, to](sql::Executor &ex) { return topItemsByProfit(ex, db, from, to); });
}

QFuture<std::vector<NamedAmount>> topItemsByMargin(AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, from, to](sql::Executor &ex) { return topItemsByMargin(ex, db, from, to); });
}

QFuture<CashPosition> cashPosition(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { return cashPosition(ex, db); });
}

QFuture<std::optional<double>> collectionRate(AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, from, to](sql::Executor &ex) { return collectionRate(ex, db, from, to); });
}

QFuture<std::optional<double>> daysSalesOutstanding(AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, from, to](sql::Executor &ex) { return daysSalesOutstanding(ex, db, from, to); });
}

QFuture<std::vector<NamedAmount>> deadStock(AppDatabase &db, const QDateTime &since)
{
    return db.run([&db, since](sql::Executor &ex) { return deadStock(ex, db, since); });
}

QFuture<std::vector<NamedAmount>> topCustomers(AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, from, to](sql::Executor &ex) { return topCustomers(ex, db, from, to); });
}

QFuture<std::vector<DayPoint>> dailySales(AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, from, to](sql::Executor &ex) { return dailySales(ex, db, from, to); });
}

QFuture<double> salesTotal(AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, from, to](sql::Executor &ex) { return salesTotal(ex, db, from, to); });
}

QFuture<int64_t> invoicesMissingGstin(AppDatabase &db, const QDateTime &from, const QDateTime &to)
{
    return db.run([&db, from, to](sql::Executor &ex) { return invoicesMissingGstin(ex, db, from, to); });
}

sql::WatchHandle watchSalesTotal(AppDatabase &db, QObject *context, const QDateTime &from, const QDateTime &to,
                                 std::function<void(double)> onTotal, std::function<void(std::exception_ptr)> onError)
{
    return db.watch<double>(
        context, [&db, from, to](sql::Executor &ex) { return salesTotal(ex, db, from, to); },
        std::move(onTotal), std::move(onError));
}

sql::WatchHandle watchCashPosition(AppDatabase &db, QObject *context,
                                   std::function<void(const CashPosition &)> onPosition,
                                   std::function<void(std::exception_ptr)> onError)
{
    return db.watch<CashPosition>(
        context, [&db](sql::Executor &ex) { return cashPosition(ex, db); }, std::move(onPosition),
        std::move(onError));
}
