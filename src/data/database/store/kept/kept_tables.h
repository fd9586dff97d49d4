#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sql {
class Executor;
class Statement;
}

// The figures this program keeps beside the books (per-day account totals, items' sales and stock by day, party
// totals, the day book's search index): each set is a few tables of its own (named aux_, never part of the
// format) that the reports read instead of walking the journal or the vouchers. None is ever the source of
// truth: every figure equals the plain reading of the rows it stands for.
//
// A set is kept in the writing statement by TEMP triggers of each connection (never stored in the file, so a file
// handed to another program carries none), so in the writer's transaction: a rollback or a killed process takes
// both back together. A stamp row says what the set was made from (counts and highest ids), and a change stamp
// shared by all sets says that the last commit to the file came from a connection that kept them. The opening
// rebuilds what either stamp finds stale, and a connection whose triggers are not in refuses to write.

// One trigger of the connection: its name and its CREATE TEMP TRIGGER statement.
struct KeptTrigger
{
    const char *name;
    const char *statement;
};

// What a set was last made from: for each table it stands for, its row count and the highest id it ever gave
// (AUTOINCREMENT's sequence, which a delete never lowers), held in a one-row table (id 1) of whole numbers.
struct KeptCount
{
    const char *table;        // the books' table counted
    const char *countColumn;  // the stamp's column of its row count
    const char *lastIdColumn; // the stamp's column of its highest id
};
struct KeptStamp
{
    const char *table;
    std::vector<KeptCount> counts;
};

// One set of kept figures, declared once: the opening, `varnelo-dbtool compare-totals|rebuild-totals` and the
// tests walk these declarations (keptSets()).
struct KeptSet
{
    const char *name;                     // as the tool's messages name it ("day totals")
    std::vector<const char *> tableNames; // every table of the set, its stamp table among them
    std::vector<const char *> create;     // CREATE ... IF NOT EXISTS of those tables but the stamp's
    std::vector<KeptTrigger> triggers;    // the connection's triggers that keep them
    KeptStamp stamp;
    std::vector<const char *> refill;     // empties the tables and fills them again from the books
    // Every figure that differs from the books, one line each (empty when they agree). Reads every row it
    // stands for: a check, not a figure.
    std::function<std::vector<std::string>(sql::Executor &)> compare;
    int progressShare; // of 100: how much of the opening's rebuild scale a rebuild of this set takes
    // Work left for the opening once the triggers are in (the search index takes in a long queue); may be empty.
    std::function<void(sql::Executor &, const std::function<void(int percent)> &progress)> afterOpening{};
};

// The five sets, in the order the opening makes them ready.
const std::vector<const KeptSet *> &keptSets();

// A new file: every set's tables, stamped with the books as they are, and the change stamp. Inside the
// creation's transaction.
void createKeptTables(sql::Executor &ex);

// The opening of a company's connection: finds what is stale (a set's stamp differs from the books, or the change
// stamp says another program wrote the file since), rebuilds that under the write lock in one transaction
// (`progress` hears 0 to 100 then), installs every set's triggers and makes the connection refuse writes
// while they are not all in. Throws sql::DatabaseBusy, without waiting more than the busy timeout once, when a
// rebuild is due and another connection holds the write lock: the window waits and opens again.
void openKeptTables(sql::Executor &ex, const std::function<void(int percent)> &progress = {});

// Whether another program has committed to the file since the last commit of a connection that kept every set
// (the change stamp against the header's change counter): none when that cannot be told (a file in
// write-ahead-log mode, or one last written before the change stamp existed, or a database in memory).
std::optional<bool> keptFileChangedElsewhere(sql::Executor &ex);
// Whether this connection has the set's triggers.
bool keptSetInstalled(sql::Executor &ex, const KeptSet &set);
// Whether the set's tables are there and its stamp matches the books.
bool keptSetCurrent(sql::Executor &ex, const KeptSet &set);
// Makes one set ready for a read on this connection: nothing on a company's connection (the opening did it);
// on a plain one, rebuilds it when stale and installs its triggers.
void requireKeptSet(sql::Executor &ex, const KeptSet &set);
// Recomputes the set from the books and stamps it, in one transaction (a savepoint inside a caller's).
void rebuildKeptSet(sql::Executor &ex, const KeptSet &set);
// Every set recomputed, and the file stamped as kept, in one transaction: `varnelo-dbtool rebuild-totals`.
void rebuildKeptTables(sql::Executor &ex);

// What differs between one set and the books.
struct KeptDifferences
{
    const KeptSet *set = nullptr;
    std::vector<std::string> lines;
};
// Every set compared with the books, in keptSets() order.
std::vector<KeptDifferences> compareKeptTables(sql::Executor &ex);

// A stored table of kept figures beside the SELECT of what it must hold.
struct KeptFigure
{
    const char *column;
    bool real = false; // compared within a millionth rather than exactly
};
struct KeptComparison
{
    const char *table;                // the stored figures
    std::vector<const char *> keys;   // its key columns, in the order the differences come in
    std::vector<KeptFigure> figures;  // its figure columns
    std::string expected;             // SELECT of what the table must hold
    const char *expectedColumns;      // the names of the expected's columns, as the table's, in its order
};
// Calls `row` for every key of either side whose figures differ, in key order: its columns are the keys, then the
// figures as stored, then as expected (a side with no row reads 0 for each). Reads both sides whole: a check.
void forEachKeptDifference(sql::Executor &ex, const KeptComparison &comparison,
                           const std::function<void(sql::Statement &)> &row);

// A bulk rewrite of what a set stands for inside one transaction (the ledger rebuild): the set's triggers are
// dropped so the rewrite runs without per-row work, and put back by resumeKeptSet after the set is rebuilt. A
// rollback brings them back with everything else. Throws std::logic_error outside a transaction.
void suspendKeptSet(sql::Executor &ex, const KeptSet &set);
void resumeKeptSet(sql::Executor &ex, const KeptSet &set);

// The sentence a write through a connection without its kept tables' triggers is refused with.
inline constexpr const char *kKeptTablesMissing =
    "This window is not keeping the books' totals, so it cannot save. Close it and open the company again.";
