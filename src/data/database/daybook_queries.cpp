/*
 * Reads the day book as windows of vouchers, newest first, with party and money account names
 * joined in. DaybookSql turns a filter into the FROM text, the conditions and their arguments;
 * each read then appends its own position terms and limit. A window is placed by a key of date and
 * id rather than an offset, and daybookKeyAbove finds the key for stepping back towards newer
 * rows. The last two functions hand these reads to the database, as a single run or a watch.
 */
#include "data/database/daybook_queries.h"

#include "data/database/app_database.h"
#include "data/database/kept/daybook_search_index.h"
#include "data/sql/executor.h"

namespace {

constexpr const char *kFrom = " FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id"
                              " LEFT JOIN accounts a ON a.id = v.payment_account_id WHERE ";
// SQLite does not reorder a CROSS JOIN, so the search hits stay the outer loop and vouchers are
// looked up by id.
constexpr const char *kFromSearchHits = " FROM aux_daybook_search CROSS JOIN vouchers v ON v.id = aux_daybook_search.rowid"
                                        " LEFT JOIN parties p ON p.id = v.party_id"
                                        " LEFT JOIN accounts a ON a.id = v.payment_account_id WHERE ";
// How many vouchers the index gives for a search, counted only up to kFewHits.
constexpr const char *kSearchHitsSql =
    "SELECT COUNT(*) FROM (SELECT 1 FROM aux_daybook_search WHERE aux_daybook_search MATCH ? LIMIT ?)";
// Counting stops here, so a result of 5000 means that many or more and leaves the search to the
// date walk.
constexpr int64_t kFewHits = 5000;

// The joined row and the filters of every day-book read; `where` gathers the conditions.
struct DaybookSql
{
    std::string from = kFrom;
    std::string where;
    sql::SqlArgs args;

    DaybookSql(sql::Executor &ex, const DaybookFilter &filter)
    {
        // A search that the full-text index narrows to a few vouchers starts from those vouchers; the test
        // below still decides each of them. A search that matches many is left to the date walk, which finds a
        // window's rows early.
        if (const auto match = daybookSearchMatch(filter.search); match && catchUpDaybookSearchIndex(ex)) {
            const int64_t few = std::get<int64_t>(ex.scalar(kSearchHitsSql, {*match, kFewHits}));
            if (few < kFewHits) {
                from = kFromSearchHits;
                where = "aux_daybook_search MATCH ? AND ";
                // Arguments bind by position, so this one goes in first, as its MATCH opens the
                // conditions.
                args.push_back(*match);
            }
        }
        // One branch or the other always adds a term, which lets the later terms begin with AND.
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
        if (!filter.search.isEmpty()) {
            where += " AND instr(fold_lower(coalesce(v.notes, '') || ' ' || coalesce(v.doc_no, '') || ' ' || "
                     "v.number || ' ' || coalesce(p.name, '')), ?) > 0";
            // Compared with folded text, so the caller must pass the search already folded, as
            // foldSearchText does.
            args.push_back(filter.search);
        }
    }
};


} // namespace

QString foldSearchText(const QString &typed)
{
    return typed.trimmed().toLower();
}

std::vector<DaybookRow> daybookRows(sql::Executor &ex, const AppDatabase &db, const DaybookFilter &filter,
                                    const std::optional<DaybookKey> &start, int limit)
{
    DaybookSql q(ex, filter);
    // The start row itself is included: from (1000, 7), a voucher at second 1000 with id 7
    // qualifies and one with id 8 does not.
    if (start) {
        // The first term bounds the walk of the date index; the second places the start within its second.
        q.where += " AND v.date <= ? AND (v.date < ? OR v.id <= ?)";
        q.args.push_back(start->dateSeconds);
        q.args.push_back(start->dateSeconds);
        q.args.push_back(start->id);
    }
    q.args.push_back(static_cast<int64_t>(limit));
    const std::string text = "SELECT v.*, p.name AS daybook_party_name, a.name AS daybook_account_name" +
                             q.from + q.where + " ORDER BY v.date DESC, v.id DESC LIMIT ?";
    std::vector<DaybookRow> rows;
    for (const sql::Row &row : ex.select(text, q.args)) {
        DaybookRow r{db.vouchers().map(row)};
        const sql::SqlValue &party = row["daybook_party_name"];
        if (!sql::isNull(party))
            r.partyName = std::get<QString>(party);
        const sql::SqlValue &account = row["daybook_account_name"];
        if (!sql::isNull(account))
            r.moneyAccountName = std::get<QString>(account);
        rows.push_back(std::move(r));
    }
    return rows;
}

std::optional<DaybookKey> daybookKeyAbove(sql::Executor &ex, const AppDatabase &, const DaybookFilter &filter,
                                          const DaybookKey &key, int count)
{
    DaybookSql q(ex, filter);
    // Strictly newer rows, read oldest first, so the last of `count` rows lies that many places
    // above the key: with count 3 and newer ids 8, 9 and 10 in the same second, the answer is id
    // 10.
    q.where += " AND v.date >= ? AND (v.date > ? OR v.id > ?)";
    q.args.push_back(key.dateSeconds);
    q.args.push_back(key.dateSeconds);
    q.args.push_back(key.id);
    q.args.push_back(static_cast<int64_t>(count));
    const std::string text = "SELECT v.date AS d, v.id AS i" + q.from + q.where +
                             " ORDER BY v.date ASC, v.id ASC LIMIT ?";
    const std::vector<sql::Row> rows = ex.select(text, q.args);
    // Too few newer rows give no key rather than a nearer one. The empty test covers a count of 0,
    // where back() would have no row.
    if (rows.size() < static_cast<size_t>(count) || rows.empty())
        return std::nullopt;
    return DaybookKey{rows.back().intValue("d"), rows.back().intValue("i")};
}

QFuture<std::optional<DaybookKey>> daybookKeyAbove(AppDatabase &db, const DaybookFilter &filter,
                                                   const DaybookKey &key, int count)
{
    // The filter and key are copied into the task, but db is held by reference and must last until
    // it finishes.
    return db.run([&db, filter, key, count](sql::Executor &ex) { return daybookKeyAbove(ex, db, filter, key, count); });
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
