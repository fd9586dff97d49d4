#include "data/database/daybook_search_index.h"

#include "data/sql/database_busy.h"
#include "data/sql/executor.h"

#include <QList>

#include <string>

// The text the day book's search compares, for a voucher row `v` (NEW, OLD or a table alias) and its party's name.
#define VARNELO_DAYBOOK_TEXT(v, partyName)                                                                             \
    "fold_lower(coalesce(" v ".notes, '') || ' ' || coalesce(" v ".doc_no, '') || ' ' || " v ".number || ' ' || "    \
    "coalesce(" partyName ", ''))"
#define VARNELO_DAYBOOK_STAMP                                                                                          \
    "(SELECT COUNT(*) FROM vouchers), (SELECT COALESCE(MAX(seq), 0) FROM sqlite_sequence WHERE name = 'vouchers')"

namespace {

// How many noted vouchers make the opening take them into the index (about 10 ms of work).
constexpr int64_t kOpeningCatchUpFrom = 1000;

const char *const kIndexTables[] = {
    // case_sensitive 1: the text is stored folded already, and the search folds what it looks for the same way.
    "CREATE VIRTUAL TABLE IF NOT EXISTS aux_daybook_search USING fts5(body, tokenize = 'trigram case_sensitive 1')",
    "CREATE TABLE IF NOT EXISTS aux_daybook_search_stamp (id INTEGER PRIMARY KEY CHECK (id = 1), "
    "vouchers INTEGER NOT NULL, last_voucher_id INTEGER NOT NULL)",
    // The vouchers whose text changed since the index was last brought up to date.
    "CREATE TABLE IF NOT EXISTS aux_daybook_search_queue (voucher_id INTEGER PRIMARY KEY)",
};

struct IndexTrigger
{
    const char *name;
    const char *statement;
};

// SQLite lets no trigger write a full-text table while trusted_schema is off (as every connection has it), so
// the triggers note the changed vouchers in a plain queue, in the writing statement, and the index takes them in
// before it is read (catchUpDaybookSearchIndex).
const IndexTrigger kIndexTriggers[] = {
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

bool _present(sql::Executor &ex)
{
    return std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                       "('aux_daybook_search', 'aux_daybook_search_stamp', 'aux_daybook_search_queue')")) == 3;
}

void _installTriggers(sql::Executor &ex)
{
    for (const IndexTrigger &trigger : kIndexTriggers)
        ex.executeScript(trigger.statement);
}

} // namespace

void createDaybookSearchIndex(sql::Executor &ex)
{
    for (const char *statement : kIndexTables)
        ex.execute(statement);
    ex.execute("INSERT OR REPLACE INTO aux_daybook_search_stamp (id, vouchers, last_voucher_id) SELECT 1, "
               VARNELO_DAYBOOK_STAMP);
}

bool daybookSearchIndexCurrent(sql::Executor &ex)
{
    if (!_present(ex))
        return false;
    const auto stored = ex.selectOne("SELECT vouchers, last_voucher_id FROM aux_daybook_search_stamp WHERE id = 1");
    const auto now = ex.selectOne("SELECT " VARNELO_DAYBOOK_STAMP);
    return stored && now && stored->at(0) == now->at(0) && stored->at(1) == now->at(1);
}

bool daybookSearchIndexKept(sql::Executor &ex)
{
    return ex.selectOne("SELECT 1 FROM sqlite_temp_master WHERE type = 'trigger' AND name = ?",
                        {QString::fromLatin1(kIndexTriggers[0].name)})
        .has_value();
}

void rebuildDaybookSearchIndex(sql::Executor &ex)
{
    sql::transaction(ex, [&] {
        createDaybookSearchIndex(ex);
        ex.execute("DELETE FROM aux_daybook_search");
        ex.execute("DELETE FROM aux_daybook_search_queue");
        ex.execute("INSERT INTO aux_daybook_search (rowid, body) SELECT v.id, " VARNELO_DAYBOOK_TEXT("v", "p.name")
                   " FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id");
    });
}

void ensureDaybookSearchIndex(sql::Executor &ex, const std::function<void(int)> &progress)
{
    if (daybookSearchIndexKept(ex))
        return;
    if (!daybookSearchIndexCurrent(ex)) {
        sql::transaction(ex, [&] {
            if (daybookSearchIndexCurrent(ex))
                return;
            if (progress)
                progress(0);
            rebuildDaybookSearchIndex(ex);
            if (progress)
                progress(100);
        });
    }
    _installTriggers(ex);
    // A long queue (vouchers written in bulk, or by a program that never searched) is taken in now, with the
    // opening's progress, instead of by the first search; a few noted vouchers wait for that search.
    const bool longQueue =
        std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM (SELECT 1 FROM aux_daybook_search_queue LIMIT ?)",
                                    {kOpeningCatchUpFrom})) >= kOpeningCatchUpFrom;
    if (longQueue) {
        if (progress)
            progress(0);
        catchUpDaybookSearchIndex(ex);
        if (progress)
            progress(100);
    }
}

bool catchUpDaybookSearchIndex(sql::Executor &ex)
{
    if (!daybookSearchIndexKept(ex))
        return false;
    if (!ex.selectOne("SELECT 1 FROM aux_daybook_search_queue LIMIT 1"))
        return true;
    try {
        sql::transaction(ex, [&] {
            ex.execute("DELETE FROM aux_daybook_search WHERE rowid IN (SELECT voucher_id FROM aux_daybook_search_queue)");
            ex.execute("INSERT INTO aux_daybook_search (rowid, body) SELECT v.id, " VARNELO_DAYBOOK_TEXT("v", "p.name")
                       " FROM aux_daybook_search_queue q JOIN vouchers v ON v.id = q.voucher_id "
                       "LEFT JOIN parties p ON p.id = v.party_id");
            ex.execute("DELETE FROM aux_daybook_search_queue");
        });
    } catch (const sql::DatabaseBusy &) {
        return false; // another window is writing: this search reads every voucher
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

#undef VARNELO_DAYBOOK_TEXT
#undef VARNELO_DAYBOOK_STAMP
