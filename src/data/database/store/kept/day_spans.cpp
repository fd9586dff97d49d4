/*
 * Cuts a window of stored seconds into whole months, loose whole days and part days, so that no
 * second falls in two pieces. The start is rounded up and the end down to a day boundary, then
 * both again to a month boundary; what the rounding leaves over becomes the smaller pieces.
 */
#include "data/database/store/kept/day_spans.h"

#include "data/database/store/kept/day_totals.h"

#include <QDate>

DaySpans daySpansOf(int64_t from, int64_t to)
{
    DaySpans spans;
    if (from >= to)
        return spans;
    const int64_t fromDay = dayOfSeconds(from);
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
    const QDate firstMonth = first.day() == 1 ? first : QDate(first.year(), first.month(), 1).addMonths(1);
    const QDate endMonth(end.year(), end.month(), 1);
    // From 15 January to 10 March 2024 the months are 202402 up to 202403, and the loose days are
    // 15 to 31 January and 1 to 9 March.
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
