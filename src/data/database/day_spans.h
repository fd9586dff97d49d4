#pragma once

// What the figures kept with the books by day share (the items' sales and stock by day).

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace sql {
class Executor;
}

// A window of stored seconds [from, to) cut the way the per-day and per-month derived tables read it: the whole
// calendar months inside it (local months, as YYYYMM, [firstMonth, endMonth)), the other whole local days
// ([first, end) day numbers as dayOfSeconds counts them) and the parts of a day at either end (stored seconds),
// which only the source rows cover.
struct DaySpans
{
    int64_t firstMonth = 0;
    int64_t endMonth = 0; // equal to firstMonth when no whole month is inside
    std::vector<std::pair<int64_t, int64_t>> days;
    std::vector<std::pair<int64_t, int64_t>> seconds;
};

DaySpans daySpansOf(int64_t from, int64_t to);

// What the sets of figures kept with the books (the items' sales and stock by day, the party totals) share: a
// stamp row that says what they were made from, and TEMP triggers of the connection that keep them.
struct KeptFigures
{
    std::vector<const char *> tables; // every table of the set, its stamp table among them
    const char *storedStampSql;       // the stamp as stored: one row
    const char *booksStampSql;        // the same columns as the books give them now
    const char *firstTrigger;         // the name of one of the connection's triggers
};

// Whether every table is there and the stored stamp equals the books'.
bool keptFiguresCurrent(sql::Executor &ex, const KeptFigures &figures);
// Whether this connection keeps them (its trigger is installed).
bool keptFiguresInstalled(sql::Executor &ex, const KeptFigures &figures);
// Nothing when the connection keeps them; otherwise rebuilds them when they are not current (under the write
// lock, checked again there, so two windows opening one file rebuild it once; `progress` hears 0 and 100) and
// installs the triggers.
void ensureKeptFigures(sql::Executor &ex, const KeptFigures &figures, const std::function<void()> &rebuild,
                       const std::function<void()> &installTriggers, const std::function<void(int)> &progress);
