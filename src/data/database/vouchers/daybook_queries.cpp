#include "data/database/vouchers/daybook_queries_worker.h"

#include "data/database/store/app_database.h"
#include "data/database/store/kept/daybook_search_index.h"
#include "data/database/store/supplementary_indexes.h"
#include "data/sql/executor.h"

namespace {

constexpr const char *kFrom = " FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id"
                              " LEFT JOIN accounts a ON a.id = v.payment_account_id WHERE ";
// The vouchers the index finds and, while some are noted, the vouchers noted since the index last took them in
// (read plainly: their text in the index may be old, or missing).
constexpr const char *kFromSearchHits = " FROM aux_daybook_search CROSS JOIN vouchers v ON v.id = aux_daybook_search.rowid"
                                        " LEFT JOIN parties p ON p.id = v.party_id"
                                        " LEFT JOIN accounts a ON a.id = v.payment_account_id"
                                        " WHERE aux_daybook_search MATCH ? AND ";
constexpr const char *kFromSearchHitsAndNoted =
    " FROM (SELECT rowid AS id FROM aux_daybook_search WHERE aux_daybook_search MATCH ?"
    " UNION SELECT voucher_id FROM aux_daybook_search_queue) h CROSS JOIN vouchers v ON v.id = h.id"
    " LEFT JOIN parties p ON p.id = v.party_id LEFT JOIN accounts a ON a.id = v.payment_account_id WHERE ";
// How many vouchers the index gives for a search, and how many are noted, each counted only up to kFewHits (a
// union of the two would read every hit before it could stop).
constexpr const char *kSearchHitsSql =
    "SELECT (SELECT COUNT(*) FROM (SELECT 1 FROM aux_daybook_search WHERE aux_daybook_search MATCH ?1 LIMIT ?2)), "
    "(SELECT COUNT(*) FROM (SELECT 1 FROM aux_daybook_search_queue LIMIT ?2))";
constexpr int64_t kFewHits = 5000;
// A queue this long is taken into the index by a search, when no other window holds the lock.
constexpr int64_t kSearchCatchUpFrom = 500;
// The day book search's own test of one voucher row.
constexpr const char *kSearchTest = "instr(fold_lower(coalesce(v.notes, '') || ' ' || coalesce(v.doc_no, '') || ' ' || "
                                    "v.number || ' ' || coalesce(p.name, '')), ?) > 0";

// The joined row and the filters of every day-book read; `where` gathers the conditions.
struct DaybookSql
{
    std::string from = kFrom;
    std::string where;
    sql::SqlArgs args;
    // A search too short for the index: the reads test it on each voucher they walk and look at a bounded number.
    bool shortSearch = false;

    DaybookSql(sql::Executor &ex, const DaybookFilter &filter)
    {
        // A search that the full-text index narrows to a few vouchers starts from those vouchers; the test below
        // still decides each of them. A search that matches many is left to the date walk, which finds a window's
        // rows early. Nothing here waits for another window's write lock: the index is read as it stands, with the
        // vouchers noted since read plainly.
        const auto match = daybookSearchMatch(filter.search);
        shortSearch = !filter.search.isEmpty() && !match;
        if (match && daybookSearchIndexKept(ex)) {
            const auto queued = [&] {
                return std::get<int64_t>(ex.scalar(
                    "SELECT COUNT(*) FROM (SELECT 1 FROM aux_daybook_search_queue LIMIT ?)", {kSearchCatchUpFrom}));
            };
            if (queued() >= kSearchCatchUpFrom)
                catchUpDaybookSearchIndex(ex);
            const sql::Row counts = *ex.selectOne(kSearchHitsSql, {*match, kFewHits});
            const int64_t hits = std::get<int64_t>(counts.at(0)), noted = std::get<int64_t>(counts.at(1));
            if (hits + noted < kFewHits) {
                from = noted == 0 ? kFromSearchHits : kFromSearchHitsAndNoted;
                args.push_back(*match);
            }
        }
        if (filter.type) {
            where += "v.type = ?";
            args.push_back(*filter.type);
        } else {
            where += "v.type NOT IN " VARNELO_ORDER_DOCUMENT_TYPES;
        }
        if (filter.from) {
            where += " AND v.date >= ?";
            args.push_back(filter.from->toSecsSinceEpoch());
        }
        if (filter.to) {
            where += " AND v.date < ?";
            args.push_back(filter.to->toSecsSinceEpoch());
        }
        if (!filter.search.isEmpty() && !shortSearch) {
            where += std::string(" AND ") + kSearchTest;
            args.push_back(filter.search);
        }
    }
};

DaybookRow _rowOf(const AppDatabase &db, const sql::Row &row)
{
    DaybookRow r{db.vouchers().map(row)};
    const sql::SqlValue &party = row["daybook_party_name"];
    if (!sql::isNull(party))
        r.partyName = std::get<QString>(party);
    const sql::SqlValue &account = row["daybook_account_name"];
    if (!sql::isNull(account))
        r.moneyAccountName = std::get<QString>(account);
    return r;
}

// A short search's walk: the vouchers of the window's conditions in `order`, at most `reads` of them, each tested
// (`columns` ends with the test as its last column); `onHit` hears the rows that pass until it returns false.
// Returns the key of the last voucher looked at when the walk stopped at `reads`.
std::optional<DaybookKey> _walkShortSearch(sql::Executor &ex, const DaybookSql &q, const QString &search,
                                           const std::string &columns, const std::string &order, int64_t reads,
                                           const std::function<bool(sql::Statement &)> &onHit)
{
    sql::SqlArgs args{search};
    args.insert(args.end(), q.args.begin(), q.args.end());
    args.push_back(reads);
    const std::string text = "SELECT " + columns + ", " + kSearchTest + " AS daybook_hit" + q.from + q.where +
                             " ORDER BY " + order + " LIMIT ?";
    int64_t looked = 0;
    bool stopped = false;
    DaybookKey last;
    ex.forEachRowWhile(text, args, [&](sql::Statement &st) {
        ++looked;
        last = {st.int64(0), st.int64(1)};
        if (st.int64(st.columnCount() - 1) != 0 && !onHit(st)) {
            stopped = true;
            return false;
        }
        return true;
    });
    if (!stopped && looked == reads)
        return last;
    return std::nullopt;
}

} // namespace

QString foldSearchText(const QString &typed)
{
    return typed.trimmed().toLower();
}

DaybookWindow daybookWindow(sql::Executor &ex, const AppDatabase &db, const DaybookFilter &filter,
                            const std::optional<DaybookKey> &start, int limit)
{
    DaybookSql q(ex, filter);
    if (start) {
        // The first term bounds the walk of the date index; the second places the start within its second.
        q.where += " AND v.date <= ? AND (v.date < ? OR v.id <= ?)";
        q.args.push_back(start->dateSeconds);
        q.args.push_back(start->dateSeconds);
        q.args.push_back(start->id);
    }
    constexpr const char *kColumns = "v.*, p.name AS daybook_party_name, a.name AS daybook_account_name";
    DaybookWindow window;
    if (q.shortSearch) {
        // The walk reads each voucher's key first.
        window.searchedTo = _walkShortSearch(ex, q, filter.search, std::string("v.date, v.id, ") + kColumns,
                                             "v.date DESC, v.id DESC",
                                             int64_t(limit) * kShortSearchReadsPerRow, [&](sql::Statement &st) {
                                                 window.rows.push_back(_rowOf(db, st.row()));
                                                 return window.rows.size() < size_t(limit);
                                             });
        return window;
    }
    q.args.push_back(static_cast<int64_t>(limit));
    const std::string text =
        std::string("SELECT ") + kColumns + q.from + q.where + " ORDER BY v.date DESC, v.id DESC LIMIT ?";
    for (const sql::Row &row : ex.select(text, q.args))
        window.rows.push_back(_rowOf(db, row));
    return window;
}

std::vector<DaybookRow> daybookRows(sql::Executor &ex, const AppDatabase &db, const DaybookFilter &filter,
                                    const std::optional<DaybookKey> &start, int limit)
{
    return daybookWindow(ex, db, filter, start, limit).rows;
}

std::optional<DaybookKey> daybookKeyAbove(sql::Executor &ex, const AppDatabase &, const DaybookFilter &filter,
                                          const DaybookKey &key, int count)
{
    DaybookSql q(ex, filter);
    q.where += " AND v.date >= ? AND (v.date > ? OR v.id > ?)";
    q.args.push_back(key.dateSeconds);
    q.args.push_back(key.dateSeconds);
    q.args.push_back(key.id);
    if (q.shortSearch) {
        int found = 0;
        std::optional<DaybookKey> hit;
        const std::optional<DaybookKey> last = _walkShortSearch(
            ex, q, filter.search, "v.date AS d, v.id AS i", "v.date ASC, v.id ASC",
            int64_t(count) * kShortSearchReadsPerRow, [&](sql::Statement &st) {
                hit = DaybookKey{st.int64(0), st.int64(1)};
                return ++found < count;
            });
        if (found == count)
            return hit;
        return last;
    }
    q.args.push_back(static_cast<int64_t>(count));
    const std::string text = "SELECT v.date AS d, v.id AS i" + q.from + q.where +
                             " ORDER BY v.date ASC, v.id ASC LIMIT ?";
    const std::vector<sql::Row> rows = ex.select(text, q.args);
    if (rows.size() < static_cast<size_t>(count) || rows.empty())
        return std::nullopt;
    return DaybookKey{rows.back().intValue("d"), rows.back().intValue("i")};
}

QFuture<std::optional<DaybookKey>> daybookKeyAbove(AppDatabase &db, const DaybookFilter &filter,
                                                   const DaybookKey &key, int count)
{
    return db.run([&db, filter, key, count](sql::Executor &ex) { return daybookKeyAbove(ex, db, filter, key, count); });
}

sql::WatchHandle watchDaybookWindow(AppDatabase &db, QObject *context, const DaybookFilter &filter,
                                    const std::optional<DaybookKey> &start, int limit,
                                    std::function<void(const DaybookWindow &)> onWindow,
                                    std::function<void(std::exception_ptr)> onError)
{
    return db.watch<DaybookWindow>(
        context,
        [&db, filter, start, limit](sql::Executor &ex) { return daybookWindow(ex, db, filter, start, limit); },
        std::move(onWindow), std::move(onError));
}

sql::WatchHandle watchDaybookRows(AppDatabase &db, QObject *context, const DaybookFilter &filter,
                                  const std::optional<DaybookKey> &start, int limit,
                                  std::function<void(const std::vector<DaybookRow> &)> onRows,
                                  std::function<void(std::exception_ptr)> onError)
{
    return db.watch<std::vector<DaybookRow>>(
        context,
        [&db, filter, start, limit](sql::Executor &ex) { return daybookRows(ex, db, filter, start, limit); },
        std::move(onRows), std::move(onError));
}
