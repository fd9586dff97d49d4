#include "data/database/daybook_search_index.h"

#include "data/sql/executor.h"

#include <QList>

#include <string>

// The text the day book's search compares, for a voucher row `v` (NEW, OLD or a table alias) and its party's name.
#define VARNELO_DAYBOOK_TEXT(v, partyName)                                                                             \
    "fold_lower(coalesce(" v ".notes, '') || ' ' || coalesce(" v ".doc_no, '') || ' ' || " v ".number || ' ' || "    \
    "coalesce(" partyName ", ''))"
#define VARNELO_DAYBOOK_INSERT_ONE(v)                                                                                  \
    "INSERT INTO aux_daybook_search (rowid, body) VALUES (" v ".id, "                                                 \
    VARNELO_DAYBOOK_TEXT(v, "(SELECT p.name FROM parties p WHERE p.id = " v ".party_id)") "); "
#define VARNELO_DAYBOOK_STAMP                                                                                          \
    "(SELECT COUNT(*) FROM vouchers), (SELECT COALESCE(MAX(id), 0) FROM vouchers)"

namespace {

const char *const kIndexTables[] = {
    // case_sensitive 1: the text is stored folded already, and the search folds what it looks for the same way.
    "CREATE VIRTUAL TABLE IF NOT EXISTS aux_daybook_search USING fts5(body, tokenize = 'trigram case_sensitive 1')",
    "CREATE TABLE IF NOT EXISTS aux_daybook_search_stamp (id INTEGER PRIMARY KEY CHECK (id = 1), "
    "vouchers INTEGER NOT NULL, last_voucher_id INTEGER NOT NULL)",
};

struct IndexTrigger
{
    const char *name;
    const char *statement;
};

const IndexTrigger kIndexTriggers[] = {
    {"aux_daybook_search_insert",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_daybook_search_insert AFTER INSERT ON main.vouchers BEGIN "
     VARNELO_DAYBOOK_INSERT_ONE("NEW")
     "UPDATE aux_daybook_search_stamp SET vouchers = vouchers + 1, last_voucher_id = max(last_voucher_id, NEW.id); "
     "END"},
    {"aux_daybook_search_update",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_daybook_search_update AFTER UPDATE OF notes, doc_no, number, party_id "
     "ON main.vouchers BEGIN DELETE FROM aux_daybook_search WHERE rowid = OLD.id; " VARNELO_DAYBOOK_INSERT_ONE("NEW")
     "END"},
    {"aux_daybook_search_delete",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_daybook_search_delete AFTER DELETE ON main.vouchers BEGIN "
     "DELETE FROM aux_daybook_search WHERE rowid = OLD.id; "
     "UPDATE aux_daybook_search_stamp SET vouchers = vouchers - 1; END"},
    {"aux_daybook_search_party_rename",
     "CREATE TEMP TRIGGER IF NOT EXISTS aux_daybook_search_party_rename AFTER UPDATE OF name ON main.parties "
     "WHEN OLD.name IS NOT NEW.name BEGIN "
     "DELETE FROM aux_daybook_search WHERE rowid IN (SELECT id FROM vouchers WHERE party_id = NEW.id); "
     "INSERT INTO aux_daybook_search (rowid, body) SELECT v.id, " VARNELO_DAYBOOK_TEXT("v", "NEW.name")
     " FROM vouchers v WHERE v.party_id = NEW.id; END"},
};

bool _present(sql::Executor &ex)
{
    return std::get<int64_t>(ex.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                       "('aux_daybook_search', 'aux_daybook_search_stamp')")) == 2;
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
        ex.execute("INSERT INTO aux_daybook_search (rowid, body) SELECT v.id, " VARNELO_DAYBOOK_TEXT("v", "p.name")
                   " FROM vouchers v LEFT JOIN parties p ON p.id = v.party_id");
    });
}

void ensureDaybookSearchIndex(sql::Executor &ex)
{
    if (daybookSearchIndexKept(ex))
        return;
    if (!daybookSearchIndexCurrent(ex)) {
        sql::transaction(ex, [&] {
            if (!daybookSearchIndexCurrent(ex))
                rebuildDaybookSearchIndex(ex);
        });
    }
    _installTriggers(ex);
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
#undef VARNELO_DAYBOOK_INSERT_ONE
#undef VARNELO_DAYBOOK_STAMP
