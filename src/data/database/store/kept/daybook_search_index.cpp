#include "data/database/store/kept/daybook_search_index.h"

#include "data/database/store/kept/kept_tables.h"
#include "data/sql/database_busy.h"
#include "data/sql/executor.h"

#include <QList>

#include <string>

// The text the day book's search compares, for a voucher row `v` (NEW, OLD or a table alias) and its party's name.
#define VARNELO_DAYBOOK_TEXT(v, partyName)                                                                             \
    "fold_lower(coalesce(" v ".notes, '') || ' ' || coalesce(" v ".doc_no, '') || ' ' || " v ".number || ' ' || "    \
    "coalesce(" partyName ", ''))"

namespace {

// How many noted vouchers make the opening take them into the index (about 10 ms of work).
constexpr int64_t kOpeningCatchUpFrom = 1000;

// case_sensitive 1: the text is stored folded already, and the search folds what it looks for the same way.
#define VARNELO_CREATE_DAYBOOK_SEARCH                                                                                  \
    "CREATE VIRTUAL TABLE IF NOT EXISTS aux_daybook_search USING fts5(body, tokenize = 'trigram case_sensitive 1')"

const std::vector<const char *> kIndexTables = {
    VARNELO_CREATE_DAYBOOK_SEARCH,
    // The vouchers whose text changed since the index was last brought up to date.
    "CREATE TABLE IF NOT EXISTS aux_daybook_search_queue (voucher_id INTEGER PRIMARY KEY)",
};

// The triggers note the changed vouchers in a plain queue, in the writing statement; the index takes them in
// later (catchUpDaybookSearchIndex), and a search reads them plainly until then.
const std::vector<KeptTrigger> kIndexTriggers = {
    {"aux_daybook_search_insert",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_daybook_search_insert AFTER INSERT ON main.vouchers BEGIN "
     "INSERT OR IGNORE INTO aux_daybook_search_queue (voucher_id) VALUES (NEW.id); "
     "UPDATE aux_daybook_search_stamp SET vouchers = vouchers + 1, last_voucher_id = max(last_voucher_id, NEW.id); "
     "END"},
    {"aux_daybook_search_update",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_daybook_search_update AFTER UPDATE OF id, notes, doc_no, number, party_id "
     "ON main.vouchers BEGIN INSERT OR IGNORE INTO aux_daybook_search_queue (voucher_id) VALUES (OLD.id), (NEW.id); "
     "END"},
    {"aux_daybook_search_delete",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_daybook_search_delete AFTER DELETE ON main.vouchers BEGIN "
     "INSERT OR IGNORE INTO aux_daybook_search_queue (voucher_id) VALUES (OLD.id); "
     "UPDATE aux_daybook_search_stamp SET vouchers = vouchers - 1; END"},
    {"aux_daybook_search_party_rename",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_daybook_search_party_rename AFTER UPDATE OF name ON main.parties "
     "WHEN OLD.name IS NOT NEW.name BEGIN "
     "INSERT OR IGNORE INTO aux_daybook_search_queue (voucher_id) SELECT id FROM vouchers WHERE party_id = NEW.id; "
     "END"},
};

void _takeInQueue(sql::Executor &ex)
{
    sql::transaction(ex, [&] {
        ex.execute("DELETE FROM aux_daybook_search WHERE rowid IN (SELECT voucher_id FROM aux_daybook_search_queue)");
        ex.execute("INSERT INTO aux_daybook_search (rowid, body) SELECT v.id, " VARNELO_DAYBOOK_TEXT("v", "p.name")
                   " FROM aux_daybook_search_queue q JOIN vouchers v ON v.id = q.voucher_id "
                   "LEFT JOIN parties p ON p.id = v.party_id");
        ex.execute("DELETE FROM aux_daybook_search_queue");
    });
}

// A long queue (vouchers written in bulk, or by a program that never searched) is taken in by the opening, with
// its progress, when the lock is free; a few noted vouchers are read plainly by the searches.
void _afterOpening(sql::Executor &ex, const std::function<void(int)> &progress)
{
    const bool longQueue =
        std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM (SELECT 1 FROM aux_daybook_search_queue LIMIT ?)",
                                    {kOpeningCatchUpFrom})) >= kOpeningCatchUpFrom;
    if (!longQueue)
        return;
    progress(0);
    catchUpDaybookSearchIndex(ex);
    progress(100);
}

std::vector<std::string> _mismatchLines(sql::Executor &ex)
{
    std::vector<std::string> lines;
    for (const DaybookSearchMismatch &m : compareDaybookSearchIndex(ex))
        lines.push_back("voucher " + std::to_string(m.voucherId) + ": indexed \"" + m.indexed.toStdString() +
                        "\", voucher \"" + m.vouchers.toStdString() + "\"");
    return lines;
}

} // namespace

const KeptSet &daybookSearchSet()
{
    static const KeptSet set{
        "day book's search index",
        {"aux_daybook_search", "aux_daybook_search_stamp", "aux_daybook_search_queue"},
        kIndexTables,
        kIndexTriggers,
        {"aux_daybook_search_stamp", {{"vouchers", "vouchers", "last_voucher_id"}}},
        // Emptied by dropping it and making it again: a delete takes each row's words out of the index one by one.
        {"DROP TABLE aux_daybook_search", VARNELO_CREATE_DAYBOOK_SEARCH, "DELETE FROM aux_daybook_search_queue",
         "INSERT INTO aux_daybook_search (rowid, body) SELECT v.id, " VARNELO_DAYBOOK_TEXT("v", "p.name")
         " FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id"},
        _mismatchLines,
        28,
        _afterOpening};
    return set;
}

bool daybookSearchIndexKept(sql::Executor &ex) { return keptSetInstalled(ex, daybookSearchSet()); }

bool catchUpDaybookSearchIndex(sql::Executor &ex)
{
    if (!daybookSearchIndexKept(ex))
        return false;
    if (!ex.selectOne("SELECT 1 FROM aux_daybook_search_queue LIMIT 1"))
        return true;
    try {
        ex.withoutWaiting([&] { _takeInQueue(ex); });
    } catch (const sql::DatabaseBusy &) {
        return false; // another window is writing: the noted vouchers stay noted
    }
    return true;
}

std::optional<QString> daybookSearchMatch(const QString &folded)
{
    if (folded.toUcs4().size() < 3)
        return std::nullopt;
    QString quoted = folded;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

std::vector<DaybookSearchMismatch> compareDaybookSearchIndex(sql::Executor &ex)
{
    std::vector<DaybookSearchMismatch> mismatches;
    ex.forEachRow("SELECT v.id, coalesce(s.body, ''), " VARNELO_DAYBOOK_TEXT("v", "p.name") " FROM vouchers v "
                  "LEFT JOIN parties p ON p.id = v.party_id LEFT JOIN aux_daybook_search s ON s.rowid = v.id "
                  "WHERE v.id NOT IN (SELECT voucher_id FROM aux_daybook_search_queue) AND s.body IS NOT "
                  VARNELO_DAYBOOK_TEXT("v", "p.name") " "
                  "UNION ALL SELECT rowid, body, '' FROM aux_daybook_search "
                  "WHERE rowid NOT IN (SELECT id FROM vouchers) AND rowid NOT IN "
                  "(SELECT voucher_id FROM aux_daybook_search_queue) ORDER BY 1",
                  {}, [&](sql::Statement &st) { mismatches.push_back({st.int64(0), st.text(1), st.text(2)}); });
    return mismatches;
}

#undef VARNELO_DAYBOOK_TEXT
#undef VARNELO_CREATE_DAYBOOK_SEARCH
