/*
 * Keeps the journal's debits and credits summed by account and local day, and answers sums over a
 * span mostly from those rows. Temporary triggers take a journal row's old amounts out before it
 * changes and put the new ones in afterwards; dayTotalsSet hands the triggers, tables and rebuild
 * statements to the shared kept-set functions. The readers cut a span with _split, take whole days
 * from aux_account_day_totals and part days from the journal, and add the pieces. They do not
 * check that the totals are ready, so requireDayTotals has to run first.
 */
#include "data/database/store/kept/day_totals.h"

#include "data/database/store/kept/day_sql.h"
#include "data/database/store/kept/kept_tables.h"
#include "data/sql/executor.h"
#include "data/sql/statement.h"

#include <string>

namespace {

// 5 hours 30 minutes in seconds (5 × 3600 + 30 × 60). VARNELO_DAY_OF spells out the same two
// numbers in SQL, and the C++ and SQL day numbers agree only while both stay equal.
constexpr int64_t kDayOffsetSeconds = 19800;
constexpr int64_t kSecondsPerDay = 86400;

// The upserts in the triggers rely on this primary key for their ON CONFLICT. With the account
// first and no rowid, one account's days lie together in day order, which suits the range read in
// accountNetPaiseBetween.
#define VARNELO_DAY_TOTALS_TABLES                                                                                      \
    "CREATE TABLE IF NOT EXISTS aux_account_day_totals (account_id INTEGER NOT NULL, day INTEGER NOT NULL, "      \
    "debit_paise INTEGER NOT NULL, credit_paise INTEGER NOT NULL, lines INTEGER NOT NULL, "                          \
    "PRIMARY KEY (account_id, day)) WITHOUT ROWID"

// Adds (sign +1) or takes out (sign -1) the lines of one entry, all of them, on the entry's day.
#define VARNELO_ENTRY_LINES_OUT(entry, date)                                                                           \
    "UPDATE aux_account_day_totals SET debit_paise = " VARNELO_KEPT_TOTAL("debit_paise - s.dr") ", "              \
    "credit_paise = " VARNELO_KEPT_TOTAL("credit_paise - s.cr") ", lines = lines - s.n FROM (SELECT account_id AS a, SUM(" VARNELO_KEPT_PAISE("debit") ") AS dr, "                      \
    "SUM(" VARNELO_KEPT_PAISE("credit") ") AS cr, COUNT(*) AS n FROM journal_lines WHERE entry_id = " entry                \
    " GROUP BY account_id) AS s WHERE aux_account_day_totals.account_id = s.a "                                       \
    "AND aux_account_day_totals.day = " VARNELO_DAY_OF(date) "; "                                                      \
    "DELETE FROM aux_account_day_totals WHERE day = " VARNELO_DAY_OF(date) " AND lines = 0 "                          \
    "AND account_id IN (SELECT account_id FROM journal_lines WHERE entry_id = " entry "); "
// Puts an entry's lines back on its new day after a change of date. Grouping gives one row per
// account, so two lines of ₹100 and ₹50 on one account arrive as 15000 paise and 2 lines.
// VARNELO_PAISE makes the write fail on an amount past the limit, where the taking out counts it
// as 0. The SELECT's WHERE also keeps SQLite from reading ON CONFLICT as a join condition.
#define VARNELO_ENTRY_LINES_IN(entry, date)                                                                            \
    "INSERT INTO aux_account_day_totals (account_id, day, debit_paise, credit_paise, lines) "                         \
    "SELECT account_id, " VARNELO_DAY_OF(date) ", SUM(" VARNELO_PAISE("debit") "), SUM(" VARNELO_PAISE("credit")      \
    "), COUNT(*) FROM journal_lines WHERE entry_id = " entry " GROUP BY account_id "                                 \
    "ON CONFLICT (account_id, day) DO UPDATE SET "                                                                  \
    "debit_paise = " VARNELO_KEPT_TOTAL("debit_paise + excluded.debit_paise") ", "                                  \
    "credit_paise = " VARNELO_KEPT_TOTAL("credit_paise + excluded.credit_paise") ", lines = lines + excluded.lines; "
// Adds one line to the total of its account on its entry's day, making the row if there is none: a
// debit of 12.34 adds 1234 paise and 1 line. The day comes from the entry, so a line whose entry
// does not exist selects nothing and adds nothing.
#define VARNELO_LINE_IN(line)                                                                                          \
    "INSERT INTO aux_account_day_totals (account_id, day, debit_paise, credit_paise, lines) "                         \
    "SELECT " line ".account_id, " VARNELO_DAY_OF("je.date") ", " VARNELO_PAISE(line ".debit") ", "                  \
    VARNELO_PAISE(line ".credit") ", 1 FROM journal_entries je WHERE je.id = " line ".entry_id "                     \
    "ON CONFLICT (account_id, day) DO UPDATE SET "                                                                  \
    "debit_paise = " VARNELO_KEPT_TOTAL("debit_paise + excluded.debit_paise") ", "                                  \
    "credit_paise = " VARNELO_KEPT_TOTAL("credit_paise + excluded.credit_paise") ", lines = lines + 1; "
// Takes one line out of its total, then drops the row once no lines remain. The drop tests the
// line count and not the amounts, because a day can net to 0 paise and still have lines. If the
// entry is gone, the subquery gives NULL, which equals no day, and neither statement touches a
// row. For a line's update this has to run before the change, while the old entry, account and
// amounts can still be matched.
#define VARNELO_LINE_OUT(line)                                                                                         \
    "UPDATE aux_account_day_totals SET debit_paise = " VARNELO_KEPT_TOTAL("debit_paise - " VARNELO_KEPT_PAISE(line ".debit")) \
    ", credit_paise = " VARNELO_KEPT_TOTAL("credit_paise - " VARNELO_KEPT_PAISE(line ".credit")) ", lines = lines - 1 "   \
    "WHERE account_id = " line ".account_id AND day = (SELECT " VARNELO_DAY_OF("je.date")                           \
    " FROM journal_entries je WHERE je.id = " line ".entry_id); "                                                    \
    "DELETE FROM aux_account_day_totals WHERE account_id = " line ".account_id AND lines = 0 "                       \
    "AND day = (SELECT " VARNELO_DAY_OF("je.date") " FROM journal_entries je WHERE je.id = " line ".entry_id); "

// The connection's triggers. A deleted entry takes its lines out before it goes (the lines' own delete, which
// the cascading key runs after the entry is gone, then finds no entry and does nothing); a line deleted on its
// own, with its entry still there, takes itself out.
const std::vector<KeptTrigger> kDayTotalsTriggers = {
    {"aux_day_totals_line_insert",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_day_totals_line_insert AFTER INSERT ON main.journal_lines BEGIN "
     VARNELO_LINE_IN("NEW") "END"},
    {"aux_day_totals_line_delete",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_day_totals_line_delete BEFORE DELETE ON main.journal_lines "
     "WHEN EXISTS (SELECT 1 FROM journal_entries WHERE id = OLD.entry_id) BEGIN " VARNELO_LINE_OUT("OLD") "END"},
    {"aux_day_totals_line_update_out",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_day_totals_line_update_out BEFORE UPDATE OF entry_id, account_id, debit, "
     "credit ON main.journal_lines BEGIN " VARNELO_LINE_OUT("OLD") "END"},
    {"aux_day_totals_line_update_in",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_day_totals_line_update_in AFTER UPDATE OF entry_id, account_id, debit, "
     "credit ON main.journal_lines BEGIN " VARNELO_LINE_IN("NEW") "END"},
    {"aux_day_totals_entry_insert",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_day_totals_entry_insert AFTER INSERT ON main.journal_entries BEGIN "
     "UPDATE aux_day_totals_stamp SET entries = entries + 1, last_entry_id = max(last_entry_id, NEW.id); END"},
    {"aux_day_totals_entry_delete",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_day_totals_entry_delete BEFORE DELETE ON main.journal_entries BEGIN "
     VARNELO_ENTRY_LINES_OUT("OLD.id", "OLD.date") "UPDATE aux_day_totals_stamp SET entries = entries - 1; END"},
    {"aux_day_totals_entry_redate_out",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_day_totals_entry_redate_out BEFORE UPDATE OF date ON main.journal_entries "
     "BEGIN " VARNELO_ENTRY_LINES_OUT("OLD.id", "OLD.date") "END"},
    {"aux_day_totals_entry_redate_in",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_day_totals_entry_redate_in AFTER UPDATE OF date ON main.journal_entries "
     "BEGIN " VARNELO_ENTRY_LINES_IN("NEW.id", "NEW.date") "END"},
};

// Every (account, day) of the journal as the totals must hold it. The entries are read in their own order and
// each one's lines through their entry index, so both tables are read front to back; led by the lines' account
// index, each line looked its entry up at random, which in a large file outgrows the page cache and reads the
// entries from the disk again and again.
#define VARNELO_JOURNAL_DAY_TOTALS                                                                                     \
    "SELECT jl.account_id, " VARNELO_DAY_OF("je.date") " AS day, SUM(" VARNELO_KEPT_PAISE("jl.debit") "), "               \
    "SUM(" VARNELO_KEPT_PAISE("jl.credit") "), COUNT(*) "                                                                  \
    "FROM journal_entries je CROSS JOIN journal_lines jl ON jl.entry_id = je.id GROUP BY jl.account_id, day"
// compareDayTotals checks against the same text that a rebuild fills the table from, so the two
// cannot drift apart. In SQLite, CROSS JOIN also fixes the order of the tables, which keeps the
// planner from starting at the lines.
constexpr const char *kJournalDayTotalsSql = VARNELO_JOURNAL_DAY_TOTALS;

// The lines of the entries dated in [from, to) by account, through the entries' date index: for the parts of a
// day the totals do not cover.
constexpr const char *kJournalSpanSql =
    "SELECT jl.account_id, SUM(" VARNELO_KEPT_PAISE("jl.debit") "), SUM(" VARNELO_KEPT_PAISE("jl.credit") "), COUNT(*) "
    "FROM journal_entries je CROSS JOIN journal_lines jl ON jl.entry_id = je.id "
    "WHERE je.date >= ? AND je.date < ? GROUP BY jl.account_id";
// The plus before account_id keeps SQLite from using an index on that column, so the read goes by
// the entries' dates and checks the account on each line found. COALESCE turns the NULL sum of an
// empty span into an integer 0, which the std::get in accountNetPaiseBetween needs.
constexpr const char *kJournalAccountSpanSql =
    "SELECT COALESCE(SUM(" VARNELO_KEPT_PAISE("jl.debit") ") - SUM(" VARNELO_KEPT_PAISE("jl.credit") "), 0) "
    "FROM journal_entries je CROSS JOIN journal_lines jl ON jl.entry_id = je.id "
    "WHERE je.date >= ? AND je.date < ? AND +jl.account_id = ?";

// The journal entries whose amounts the last making of the totals left out (VARNELO_KEPT_PAISE). Made with the
// set's tables but not counted among them (a file whose totals were made before it is not stale for lacking it,
// and holds no such amounts).
constexpr const char *kCreateLeftOut =
    "CREATE TABLE IF NOT EXISTS aux_amounts_left_out (entry_id INTEGER PRIMARY KEY)";

// Stands for a missing bound. It is the lowest integer, so comparing it as if it were a day gives
// a wrong answer: test openStart and openEnd before using firstDay or endDay.
constexpr int64_t kNoDay = INT64_MIN;

// The whole days inside [from, to) and the spans at either end that only the journal covers.
struct DaySpan
{
    int64_t firstDay = kNoDay; // whole days [firstDay, endDay); an absent bound is open
    int64_t endDay = kNoDay;
    bool openStart = false, openEnd = false;
    // The head also carries a whole span that has no full day inside it; the tail is then empty.
    std::optional<std::pair<int64_t, int64_t>> head, tail; // journal spans [a, b)
};

// Rounds the start up and the end down to local midnights. For [0, 200000), second 0 is 05:30 on
// day 0, so the first whole day is 1, starting at 66600, and the end falls in day 2, starting at
// 153000. That gives the head [0, 66600), the whole day 1 and the tail [153000, 200000). With one
// bound missing, that side has no part day and its whole days run on without limit.
DaySpan _split(std::optional<int64_t> from, std::optional<int64_t> to)
{
    DaySpan span;
    span.openStart = !from;
    span.openEnd = !to;
    if (from) {
        const int64_t day = dayOfSeconds(*from);
        span.firstDay = dayStartSeconds(day) == *from ? day : day + 1;
    }
    if (to)
        span.endDay = dayOfSeconds(*to);
    // Equal days count here too: [0, 70000) crosses a midnight at 66600 but holds no full day, so
    // it is read from the journal in one piece. A span whose start is not before its end gets no
    // head either and sums to nothing.
    if (from && to && (span.firstDay >= span.endDay)) {
        // No whole day inside: the journal covers it all.
        if (*from < *to)
            span.head = std::pair{*from, *to};
        // Equal day bounds make the readers' whole-day test false, so they skip the totals table.
        span.firstDay = span.endDay = 0;
        span.openStart = span.openEnd = false;
        return span;
    }
    if (from && dayStartSeconds(span.firstDay) > *from)
        span.head = std::pair{*from, dayStartSeconds(span.firstDay)};
    if (to && dayStartSeconds(span.endDay) < *to)
        span.tail = std::pair{dayStartSeconds(span.endDay), *to};
    return span;
}

} // namespace

int64_t dayOfSeconds(int64_t seconds)
{
    const int64_t x = seconds + kDayOffsetSeconds;
    // C++ division rounds towards zero, so times before day 0 need the shift to round down. One
    // second before day 0 gives x = -1, and (-1 - 86399) / 86400 is -1; plain division would put
    // it in day 0.
    return x >= 0 ? x / kSecondsPerDay : (x - (kSecondsPerDay - 1)) / kSecondsPerDay;
}

// Day 0 starts at -19800, which is 18:30 UTC on the evening before.
int64_t dayStartSeconds(int64_t day) { return day * kSecondsPerDay - kDayOffsetSeconds; }

const KeptSet &dayTotalsSet()
{
    static const KeptSet set{
        "day totals",
        {"aux_account_day_totals", "aux_day_totals_stamp"},
        {VARNELO_DAY_TOTALS_TABLES, kCreateLeftOut},
        kDayTotalsTriggers,
        // What the totals were last made from. Any write that keeps the totals keeps this row too.
        {"aux_day_totals_stamp", {{"journal_entries", "entries", "last_entry_id"}}},
        {"DELETE FROM aux_account_day_totals",
         "INSERT INTO aux_account_day_totals (account_id, day, debit_paise, credit_paise, lines) "
         VARNELO_JOURNAL_DAY_TOTALS,
         // The entries whose amounts the totals just left out, for the opening to name.
         "DELETE FROM aux_amounts_left_out",
         "INSERT INTO aux_amounts_left_out (entry_id) SELECT DISTINCT entry_id FROM journal_lines WHERE "
         VARNELO_PAST_PAISE("debit") " OR " VARNELO_PAST_PAISE("credit")},
        [](sql::Executor &ex) {
            // One text per differing account and day, with debit before credit on both sides; the
            // list is empty when the totals agree with the journal.
            std::vector<std::string> lines;
            for (const DayTotalsMismatch &m : compareDayTotals(ex))
                lines.push_back("account " + std::to_string(m.accountId) + " day " + std::to_string(m.day) +
                                ": stored " + std::to_string(m.storedDebitPaise) + "/" +
                                std::to_string(m.storedCreditPaise) + " paise in " + std::to_string(m.storedLines) +
                                " lines, journal " + std::to_string(m.journalDebitPaise) + "/" +
                                std::to_string(m.journalCreditPaise) + " paise in " +
                                std::to_string(m.journalLines) + " lines");
            return lines;
        },
        55};
    return set;
}

void requireDayTotals(sql::Executor &ex) { requireKeptSet(ex, dayTotalsSet()); }

void suspendDayTotals(sql::Executor &ex) { suspendKeptSet(ex, dayTotalsSet()); }

void rebuildDayTotals(sql::Executor &ex) { rebuildKeptSet(ex, dayTotalsSet()); }

void resumeDayTotals(sql::Executor &ex) { resumeKeptSet(ex, dayTotalsSet()); }

std::vector<LeftOutEntry> amountsLeftOutOfTotals(sql::Executor &ex, std::optional<int64_t> before)
{
    std::vector<LeftOutEntry> entries;
    // A file whose totals were made before this table was introduced may lack it, and the query
    // below would then fail.
    if (!ex.selectOne("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'aux_amounts_left_out'"))
        return entries;
    sql::SqlArgs args;
    if (before)
        args.emplace_back(*before);
    // The table is a snapshot from the last making of the totals, so the query checks it against
    // the journal as it is now: the inner join drops entries deleted since, and EXISTS drops those
    // whose amounts have been corrected. The left joins keep an entry that has no voucher, party
    // or account. The date condition and its argument are both added only when a bound is given.
    ex.forEachRow(std::string("SELECT a.entry_id, je.date, je.narration, v.type, v.number, v.doc_no, p.name, ac.name "
                              "FROM aux_amounts_left_out a JOIN journal_entries je ON je.id = a.entry_id "
                              "LEFT JOIN vouchers v ON v.id = je.voucher_id "
                              "LEFT JOIN parties p ON p.id = je.party_opening_for "
                              "LEFT JOIN accounts ac ON ac.id = je.account_opening_for "
                              "WHERE EXISTS (SELECT 1 FROM journal_lines jl WHERE jl.entry_id = a.entry_id AND (") +
                      VARNELO_PAST_PAISE("jl.debit") " OR " VARNELO_PAST_PAISE("jl.credit") "))" +
                      (before ? " AND je.date < ?" : "") + " ORDER BY a.entry_id",
                  args, [&](sql::Statement &st) {
                      const auto text = [&](int i) {
                          return st.isNull(i) ? std::nullopt : std::optional<QString>(st.text(i));
                      };
                      LeftOutEntry entry{.entryId = st.int64(0), .dateSeconds = st.int64(1), .narration = text(2)};
                      // A NULL type means that the left join found no voucher, so the field stays
                      // unset instead of holding an empty one.
                      if (!st.isNull(3))
                          entry.voucher = LeftOutEntry::Voucher{st.text(3), st.int64(4), text(5)};
                      entry.partyOpening = text(6);
                      entry.accountOpening = text(7);
                      entries.push_back(std::move(entry));
                  });
    return entries;
}

std::vector<DayTotalsMismatch> compareDayTotals(sql::Executor &ex)
{
    std::vector<DayTotalsMismatch> mismatches;
    const KeptComparison comparison{"aux_account_day_totals", {"account_id", "day"},
                                    {{"debit_paise"}, {"credit_paise"}, {"lines"}}, kJournalDayTotalsSql,
                                    "account_id, day, debit_paise, credit_paise, lines"};
    forEachKeptDifference(ex, comparison, [&](sql::Statement &st) {
        // Filled by position: account, day, three stored figures, then three from the journal.
        // Reordering the fields of DayTotalsMismatch or the comparison's value columns would mix
        // them up without a compile error.
        mismatches.push_back({st.int64(0), st.int64(1), st.int64(2), st.int64(3), st.int64(4), st.int64(5),
                              st.int64(6), st.int64(7)});
    });
    return mismatches;
}

AccountPaiseMap accountSumsBetween(sql::Executor &ex, std::optional<int64_t> from, std::optional<int64_t> to)
{
    const DaySpan span = _split(from, to);
    AccountPaiseMap sums;
    // Both queries return account, debit, credit and line count in this order. An account can come
    // up in the totals, the head and the tail, so the figures are added to what is already there.
    const auto add = [&](sql::Statement &st) {
        AccountPaise &s = sums[st.int64(0)];
        s.debit += st.int64(1);
        s.credit += st.int64(2);
        s.lines += st.int64(3);
    };
    // The open sides are tested first because their day is kNoDay, which would make the comparison
    // meaningless. With both bounds missing, the whole table is summed without a WHERE.
    const bool wholeDays = span.openStart || span.openEnd || span.firstDay < span.endDay;
    if (wholeDays) {
        std::string where;
        sql::SqlArgs args;
        if (!span.openStart) {
            where += " WHERE day >= ?";
            args.emplace_back(span.firstDay);
        }
        if (!span.openEnd) {
            where += where.empty() ? " WHERE day < ?" : " AND day < ?";
            args.emplace_back(span.endDay);
        }
        ex.forEachRow("SELECT account_id, SUM(debit_paise), SUM(credit_paise), SUM(lines) FROM aux_account_day_totals" +
                          where + " GROUP BY account_id",
                      args, add);
    }
    for (const auto &part : {span.head, span.tail})
        if (part)
            ex.forEachRow(kJournalSpanSql, {part->first, part->second}, add);
    // Tests the lines and not the amounts, so an account whose debits and credits are both 0 stays
    // in the result as long as it has lines.
    for (auto it = sums.begin(); it != sums.end();)
        it = it->lines == 0 ? sums.erase(it) : std::next(it);
    return sums;
}

int64_t accountNetPaiseBetween(sql::Executor &ex, int64_t accountId, std::optional<int64_t> from,
                               std::optional<int64_t> to)
{
    const DaySpan span = _split(from, to);
    int64_t net = 0;
    const bool wholeDays = span.openStart || span.openEnd || span.firstDay < span.endDay;
    if (wholeDays) {
        // Without COALESCE an account with no rows would give NULL, and std::get would throw. The
        // account's placeholder comes first here, so its argument leads and the day bounds follow
        // in the order they are appended.
        std::string sqlText =
            "SELECT COALESCE(SUM(debit_paise) - SUM(credit_paise), 0) FROM aux_account_day_totals WHERE account_id = ?";
        sql::SqlArgs args{accountId};
        if (!span.openStart) {
            sqlText += " AND day >= ?";
            args.emplace_back(span.firstDay);
        }
        if (!span.openEnd) {
            sqlText += " AND day < ?";
            args.emplace_back(span.endDay);
        }
        net += std::get<int64_t>(ex.scalar(sqlText, args));
    }
    // The pieces do not overlap, so their nets simply add up. In this statement the account is the
    // last argument, after the two dates.
    for (const auto &part : {span.head, span.tail})
        if (part)
            net += std::get<int64_t>(ex.scalar(kJournalAccountSpanSql, {part->first, part->second, accountId}));
    return net;
}

#undef VARNELO_ENTRY_LINES_OUT
#undef VARNELO_ENTRY_LINES_IN
#undef VARNELO_LINE_IN
#undef VARNELO_LINE_OUT
#undef VARNELO_JOURNAL_DAY_TOTALS
#undef VARNELO_DAY_TOTALS_TABLES
