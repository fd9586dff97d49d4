#include "data/database/store/kept/kept_tables.h"

#include "data/database/store/kept/day_totals.h"
#include "data/database/store/kept/daybook_search_index.h"
#include "data/database/store/kept/item_day_sales.h"
#include "data/database/store/kept/item_day_stock.h"
#include "data/database/store/kept/party_totals.h"
#include "data/sql/executor.h"
#include "data/sql/statement.h"
#include "data/sql/refused_writes.h"
#include "data/sql/text_functions.h"
#include "data/sql/work_cache.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

// The change stamp: the file's change counter (its header's bytes 24 to 27) as the last commit of a connection
// that kept every set left it. SQLite raises the counter by one at every commit that changes the file, whoever
// makes it, and each such commit of ours writes here, in its own transaction, the value it is about to make, but
// only when the stamp still holds the value the file has now: a commit of another program in between breaks the
// chain, and it stays broken until an opening has checked the sets again.
constexpr const char *kChangeStampTable = "aux_kept_file_stamp";
constexpr const char *kCreateChangeStamp = "CREATE TABLE IF NOT EXISTS aux_kept_file_stamp (id INTEGER PRIMARY KEY "
                                           "CHECK (id = 1), change_counter INTEGER NOT NULL)";
constexpr const char *kStoredChangeStamp = "SELECT change_counter FROM aux_kept_file_stamp WHERE id = 1";
constexpr const char *kWriteChangeStamp =
    "INSERT OR REPLACE INTO aux_kept_file_stamp (id, change_counter) VALUES (1, ?)";
constexpr const char *kAdvanceChangeStamp =
    "UPDATE aux_kept_file_stamp SET change_counter = ?2 WHERE id = 1 AND change_counter = ?1";
// Every kept set's triggers are named aux_…; a connection that keeps the books has them all.
constexpr const char *kInstalledTriggers =
    "SELECT COUNT(*) FROM temp.sqlite_master WHERE type = 'trigger' AND name GLOB 'aux_*'";

int64_t _next(uint32_t counter)
{
    return int64_t(uint32_t(counter + 1));
}

bool _tableExists(sql::Executor &ex, const char *name)
{
    return ex.selectOne("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {QString::fromLatin1(name)})
        .has_value();
}

int64_t _triggerCount()
{
    int64_t count = 0;
    for (const KeptSet *set : keptSets())
        count += int64_t(set->triggers.size());
    return count;
}

std::string _columns(const std::vector<std::string> &names, const std::string &separator = ", ")
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : separator) + name;
    return text;
}

std::vector<std::string> _stampColumns(const KeptStamp &stamp)
{
    std::vector<std::string> columns;
    for (const KeptCount &count : stamp.counts) {
        columns.emplace_back(count.countColumn);
        columns.emplace_back(count.lastIdColumn);
    }
    return columns;
}

// The stamp's figures as the books give them now.
std::string _booksStamp(const KeptStamp &stamp)
{
    std::vector<std::string> figures;
    for (const KeptCount &count : stamp.counts) {
        figures.push_back(std::string("(SELECT COUNT(*) FROM ") + count.table + ")");
        figures.push_back(std::string("(SELECT COALESCE(MAX(seq), 0) FROM sqlite_sequence WHERE name = '") +
                          count.table + "')");
    }
    return _columns(figures);
}

void _createStamp(sql::Executor &ex, const KeptStamp &stamp)
{
    std::string statement = std::string("CREATE TABLE IF NOT EXISTS ") + stamp.table +
                            " (id INTEGER PRIMARY KEY CHECK (id = 1)";
    for (const std::string &column : _stampColumns(stamp))
        statement += ", " + column + " INTEGER NOT NULL";
    ex.execute(statement + ")");
}

void _writeStamp(sql::Executor &ex, const KeptStamp &stamp)
{
    ex.execute(std::string("INSERT OR REPLACE INTO ") + stamp.table + " (id, " + _columns(_stampColumns(stamp)) +
               ") SELECT 1, " + _booksStamp(stamp));
}

void _install(sql::Executor &ex, const KeptSet &set)
{
    for (const KeptTrigger &trigger : set.triggers)
        ex.executeScript(trigger.statement);
}

// Whether the stored stamp has every column the set's stamp declares: a file stamped by an earlier program, whose
// set stood for fewer tables, has not, and its set is rebuilt with a stamp of the present shape.
bool _stampShapeCurrent(sql::Executor &ex, const KeptStamp &stamp)
{
    const std::vector<std::string> columns = _stampColumns(stamp);
    const sql::SqlValue found = ex.scalar(std::string("SELECT COUNT(*) FROM pragma_table_info('") + stamp.table +
                                          "') WHERE name IN ('" + _columns(columns, "', '") + "')");
    return std::holds_alternative<int64_t>(found) && std::get<int64_t>(found) == int64_t(columns.size());
}

void _create(sql::Executor &ex, const KeptSet &set)
{
    for (const char *statement : set.create)
        ex.execute(statement);
    if (_tableExists(ex, set.stamp.table) && !_stampShapeCurrent(ex, set.stamp))
        ex.execute(std::string("DROP TABLE ") + set.stamp.table);
    _createStamp(ex, set.stamp);
}

// Empties the set's tables, fills them from the books and stamps them. The search index's text is folded by a
// function of the connection, which a plain connection (the tool's) does not have until here.
void _refill(sql::Executor &ex, const KeptSet &set)
{
    sql::registerTextFunctions(ex);
    _create(ex, set);
    for (const char *statement : set.refill)
        ex.execute(statement);
    _writeStamp(ex, set.stamp);
}

void _stampAsKept(sql::Executor &ex, std::optional<uint32_t> counterAtStart)
{
    ex.execute(kCreateChangeStamp);
    if (counterAtStart)
        ex.execute(kWriteChangeStamp, {_next(*counterAtStart)});
}

// What the opening must do: the sets that are stale, and whether the change stamp is missing (a file last
// written before it existed, which is then judged by the sets' own stamps alone).
struct Plan
{
    std::vector<const KeptSet *> stale;
    bool stampMissing = false;
    bool anything() const { return stampMissing || !stale.empty(); }
};

Plan _plan(sql::Executor &ex)
{
    Plan plan;
    plan.stampMissing = !_tableExists(ex, kChangeStampTable);
    const bool changedElsewhere = !plan.stampMissing && keptFileChangedElsewhere(ex).value_or(false);
    for (const KeptSet *set : keptSets())
        if (changedElsewhere || !keptSetCurrent(ex, *set))
            plan.stale.push_back(set);
    return plan;
}

// The rules every write transaction of a company's connection passes (sql::WriteHooks).
sql::WriteHooks _writeHooks()
{
    sql::WriteHooks hooks;
    const int64_t triggers = _triggerCount();
    // The TEMP schema's version changes with every trigger made or dropped (a rollback brings back the version with
    // the triggers): the triggers are counted again only when it moved since the last count that found them all.
    hooks.atBegin = [triggers, countedAt = int64_t(-1)](sql::Executor &ex) mutable {
        const int64_t version = std::get<int64_t>(ex.scalar("PRAGMA temp.schema_version"));
        if (version == countedAt)
            return;
        if (std::get<int64_t>(ex.scalar(kInstalledTriggers)) < triggers)
            throw sql::WriteRefused(kKeptTablesMissing);
        countedAt = version;
    };
    hooks.beforeFirstWrite = [](sql::Executor &ex) {
        if (const std::optional<uint32_t> counter = ex.fileChangeCounter())
            ex.execute(kAdvanceChangeStamp, {int64_t(*counter), _next(*counter)});
    };
    return hooks;
}

} // namespace

const std::vector<const KeptSet *> &keptSets()
{
    static const std::vector<const KeptSet *> sets{&dayTotalsSet(), &itemDaySalesSet(), &itemDayStockSet(),
                                                   &partyTotalsSet(), &daybookSearchSet()};
    return sets;
}

std::optional<bool> keptFileChangedElsewhere(sql::Executor &ex)
{
    // A file in write-ahead-log mode (set by another program) keeps the counter only at checkpoints.
    if (std::get<QString>(ex.scalar("PRAGMA journal_mode")) == QLatin1String("wal") ||
        !_tableExists(ex, kChangeStampTable))
        return std::nullopt;
    std::optional<int64_t> stored;
    std::optional<uint32_t> header;
    // The header is read while the statement holds its read lock, so both are of one moment.
    ex.forEachRow(kStoredChangeStamp, {}, [&](sql::Statement &st) {
        stored = st.int64(0);
        header = ex.fileChangeCounter();
    });
    if (!stored)
        return true;
    if (!header)
        return std::nullopt;
    return *stored != int64_t(*header);
}

bool keptSetInstalled(sql::Executor &ex, const KeptSet &set)
{
    return ex
        .selectOne("SELECT 1 FROM sqlite_temp_master WHERE type = 'trigger' AND name = ?",
                   {QString::fromLatin1(set.triggers.front().name)})
        .has_value();
}

bool keptSetCurrent(sql::Executor &ex, const KeptSet &set)
{
    for (const char *table : set.tableNames)
        if (!_tableExists(ex, table))
            return false;
    if (!_stampShapeCurrent(ex, set.stamp))
        return false;
    const auto stored = ex.selectOne("SELECT " + _columns(_stampColumns(set.stamp)) + " FROM " + set.stamp.table +
                                     " WHERE id = 1");
    const auto books = stored ? ex.selectOne("SELECT " + _booksStamp(set.stamp)) : std::nullopt;
    if (!books || stored->size() != books->size())
        return false;
    for (size_t i = 0; i < stored->size(); ++i)
        if (stored->at(i) != books->at(i))
            return false;
    return true;
}

void createKeptTables(sql::Executor &ex)
{
    const std::optional<uint32_t> counter = ex.fileChangeCounter();
    for (const KeptSet *set : keptSets()) {
        _create(ex, *set);
        _writeStamp(ex, set->stamp);
    }
    _stampAsKept(ex, counter);
}

void openKeptTables(sql::Executor &ex, const std::function<void(int)> &progress)
{
    if (_plan(ex).anything()) {
        // Under the write lock, checked again there, so two windows opening one file rebuild it once. Tried once:
        // a lock held past the busy timeout fails the opening, and the window waits and opens again.
        const sql::WorkCache cache(ex);
        sql::Transaction txn(ex);
        const std::optional<uint32_t> counter = ex.fileChangeCounter(); // before anything here is written
        const Plan plan = _plan(ex);
        int done = 0;
        for (const KeptSet *set : keptSets()) {
            const bool stale = std::find(plan.stale.begin(), plan.stale.end(), set) != plan.stale.end();
            if (stale && progress)
                progress(done);
            if (stale)
                _refill(ex, *set);
            done += set->progressShare;
            if (stale && progress)
                progress(done);
        }
        _stampAsKept(ex, counter);
        txn.commit();
    }
    for (const KeptSet *set : keptSets())
        _install(ex, *set);
    ex.setWriteHooks(_writeHooks());
    int done = 0;
    for (const KeptSet *set : keptSets()) {
        if (set->afterOpening)
            set->afterOpening(ex, [&, from = done, share = set->progressShare](int percent) {
                if (progress)
                    progress(from + share * percent / 100);
            });
        done += set->progressShare;
    }
}

void requireKeptSet(sql::Executor &ex, const KeptSet &set)
{
    if (keptSetInstalled(ex, set))
        return;
    if (!keptSetCurrent(ex, set)) {
        sql::transaction(ex, [&] {
            if (!keptSetCurrent(ex, set))
                _refill(ex, set);
        });
    }
    _install(ex, set);
}

void rebuildKeptSet(sql::Executor &ex, const KeptSet &set)
{
    sql::transaction(ex, [&] { _refill(ex, set); });
}

void rebuildKeptTables(sql::Executor &ex)
{
    const sql::WorkCache cache(ex);
    sql::transaction(ex, [&] {
        const std::optional<uint32_t> counter = ex.fileChangeCounter();
        for (const KeptSet *set : keptSets())
            _refill(ex, *set);
        _stampAsKept(ex, counter);
    });
}

std::vector<KeptDifferences> compareKeptTables(sql::Executor &ex)
{
    sql::registerTextFunctions(ex);
    std::vector<KeptDifferences> differences;
    for (const KeptSet *set : keptSets())
        differences.push_back({set, set->compare(ex)});
    return differences;
}

void suspendKeptSet(sql::Executor &ex, const KeptSet &set)
{
    if (ex.transactionDepth() == 0)
        throw std::logic_error("kept figures are suspended only inside a transaction");
    for (const KeptTrigger &trigger : set.triggers)
        ex.execute(std::string("DROP TRIGGER IF EXISTS temp.") + trigger.name);
}

void resumeKeptSet(sql::Executor &ex, const KeptSet &set)
{
    _install(ex, set);
}

void forEachKeptDifference(sql::Executor &ex, const KeptComparison &comparison,
                           const std::function<void(sql::Statement &)> &row)
{
    const auto list = [&](const std::string &side) {
        std::vector<std::string> keys;
        for (const char *key : comparison.keys)
            keys.push_back(side + key);
        return _columns(keys);
    };
    const auto on = [&](const std::string &side) {
        std::vector<std::string> equal;
        for (const char *key : comparison.keys)
            equal.push_back(side + "." + key + " = u." + key);
        return _columns(equal, " AND ");
    };
    std::vector<std::string> stored, expected, differs;
    for (const KeptFigure &figure : comparison.figures) {
        stored.push_back(std::string("COALESCE(s.") + figure.column + ", 0)");
        expected.push_back(std::string("COALESCE(j.") + figure.column + ", 0)");
        differs.push_back(figure.real ? "abs(" + stored.back() + " - " + expected.back() + ") > 0.000001"
                                      : stored.back() + " <> " + expected.back());
    }
    const std::string table = comparison.table;
    ex.forEachRow("WITH j(" + std::string(comparison.expectedColumns) + ") AS (" + comparison.expected +
                      "), u AS (SELECT " + list("") + " FROM j UNION SELECT " + list("") + " FROM " + table +
                      ") SELECT " + list("u.") + ", " + _columns(stored) + ", " + _columns(expected) + " FROM u " +
                      "LEFT JOIN " + table + " s ON " + on("s") + " LEFT JOIN j ON " + on("j") + " WHERE " +
                      _columns(differs, " OR ") + " ORDER BY " + list("u."),
                  {}, row);
}
