#pragma once

// What the figures kept with the books by day share (the items' sales and stock by day).

#include <cstdint>
#include <utility>
#include <vector>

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
