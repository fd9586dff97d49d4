/*
 * Cuts a span of stored seconds into whole months, whole days and leftover seconds, and decides
 * when a kept set of figures has to be rebuilt. daySpansOf works in local day numbers first and
 * calendar months second, so its pieces cover the span without overlapping. ensureKeptFigures
 * joins the stamp check to the trigger check: the figures are brought up to date before the
 * connection's triggers go in.
 */
#include "data/database/day_spans.h"

#include "data/database/day_totals.h"
#include "data/sql/executor.h"
#include "data/sql/statement.h"

#include <QDate>
#include <QString>

DaySpans daySpansOf(int64_t from, int64_t to)
{
    DaySpans spans;
    if (from >= to)
        return spans;
    const int64_t fromDay = dayOfSeconds(from);
    // A start inside a day rounds up to the next day while the end rounds down, so [firstDay,
    // endDay) holds whole days only.
    const int64_t firstDay = dayStartSeconds(fromDay) == from ? fromDay : fromDay + 1;
    const int64_t endDay = dayOfSeconds(to);
    if (firstDay >= endDay) {
        spans.seconds.emplace_back(from, to);
        return spans;
    }
    const auto addDays = [&](int64_t a, int64_t b) {
        if (a < b)
            spans.days.emplace_back(a, b);
    };
    const QDate epoch(1970, 1, 1);
    const QDate first = epoch.addDays(firstDay), end = epoch.addDays(endDay);
    // From 15 January to 10 March, February is the one whole month; the days left are 15 January
    // up to 1 February and 1 March up to 10 March.
    const QDate firstMonth = first.day() == 1 ? first : QDate(first.year(), first.month(), 1).addMonths(1);
    const QDate endMonth(end.year(), end.month(), 1);
    if (firstMonth < endMonth) {
        spans.firstMonth = firstMonth.year() * 100 + firstMonth.month();
        spans.endMonth = endMonth.year() * 100 + endMonth.month();
        addDays(firstDay, epoch.daysTo(firstMonth));
        addDays(epoch.daysTo(endMonth), endDay);
    } else {
        addDays(firstDay, endDay);
    }
    if (dayStartSeconds(firstDay) > from)
        spans.seconds.emplace_back(from, dayStartSeconds(firstDay));
    if (dayStartSeconds(endDay) < to)
        spans.seconds.emplace_back(dayStartSeconds(endDay), to);
    return spans;
}

bool keptFiguresCurrent(sql::Executor &ex, const KeptFigures &figures)
{
    // The stored stamp sits in one of these tables, so a missing table has to be found before that
    // query runs.
    for (const char *table : figures.tables)
        if (!ex.selectOne("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                          {QString::fromLatin1(table)}))
            return false;
    const auto stored = ex.selectOne(figures.storedStampSql);
    const auto books = stored ? ex.selectOne(figures.booksStampSql) : std::nullopt;
    if (!books || stored->size() != books->size())
        return false;
    for (size_t i = 0; i < stored->size(); ++i)
        if (stored->at(i) != books->at(i))
            return false;
    return true;
}

bool keptFiguresInstalled(sql::Executor &ex, const KeptFigures &figures)
{
    return ex
        .selectOne("SELECT 1 FROM sqlite_temp_master WHERE type = 'trigger' AND name = ?",
                   {QString::fromLatin1(figures.firstTrigger)})
        .has_value();
}

void ensureKeptFigures(sql::Executor &ex, const KeptFigures &figures, const std::function<void()> &rebuild,
                       const std::function<void()> &installTriggers, const std::function<void(int)> &progress)
{
    if (keptFiguresInstalled(ex, figures))
        return;
    if (!keptFiguresCurrent(ex, figures)) {
        sql::transaction(ex, [&] {
            // Leaves only the lambda; the triggers below are still installed.
            if (keptFiguresCurrent(ex, figures))
                return;
            if (progress)
                progress(0);
            rebuild();
            if (progress)
                progress(100);
        });
    }
    installTriggers();
}
