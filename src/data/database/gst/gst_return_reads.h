#pragma once

#include "core/format/format.h"
#include "data/database/gst/gst_returns_worker.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/sql/column.h"
#include "data/sql/parallel_reads.h"
#include "data/sql/statement.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

// What the GST returns' reads share (gst_returns.cpp, gst_registers.cpp): a window read in date ranges at once,
// the sums of a voucher by rate, the header-only vouchers' split, and the parties read once per call.
namespace gst_returns {

// The GST returns read each voucher of the window once, in date and id order, with its lines in their own
// order, and sum in C++ what a GROUP BY per voucher and rate would: no sorter over the lines, and every sum adds
// the same amounts as the grouped queries did. Amounts are summed in whole paise (every stored amount is already
// rounded to paise), so every sum is exact and written without floating-point noise. The party is joined before
// the lines, so it is found once per voucher, not once per line. A long window (a large trader's year) is read in
// date ranges at once on connections of their own; its vouchers and sums are the same as one read's, exactly.

// A column as text, none when null.
std::optional<QString> columnText(sql::Statement &st, int column);

// The sum of one amount over rows, added in paise.
template <class Row> double paiseTotal(const std::vector<Row> &rows, double Row::*field)
{
    return paiseSum(rows, [field](const Row &r) { return r.*field; });
}

// How many vouchers of a type the window holds, cancelled ones included (the type and date index alone): room
// for a pass's rows is made once instead of growing a large vector step by step.
size_t voucherCount(sql::Executor &ex, const QString &type, const QDateTime &from, const QDateTime &to);

// The bounds [first, b1, ..., end) of the date ranges a window of `count` vouchers of `type` is read in at once:
// about equal numbers of vouchers each. Empty when the window is read once.
std::vector<int64_t> partBounds(sql::Executor &ex, const QString &type, int64_t first, int64_t end, size_t count);

// Reads the vouchers of `type` in [from, to) by read(part, executor, first, end, vouchers) into copies of blank,
// one for each date range [first, end) the window is read in, in date order; `vouchers` is about how many the
// range holds. A long window is split into ranges of about equal numbers of vouchers, read at once on connections
// of their own (sql::readInParallel); otherwise, or where that cannot be done, the window is read once on ex.
// `beside`, when given, is one more read of the same books: run on ex while the ranges are read on connections of
// their own, or before the window when the window is read once. It may run twice, so it sets what it reads,
// never adds to it.
template <class Part, class Read>
std::vector<Part> readInParts(sql::Executor &ex, const QString &type, const QDateTime &from, const QDateTime &to,
                              const Part &blank, const Read &read,
                              const std::function<void(sql::Executor &)> &beside = {})
{
    const int64_t first = sql::toEpochSeconds(from), end = sql::toEpochSeconds(to);
    const size_t count = voucherCount(ex, type, from, to);
    const std::vector<int64_t> bounds = partBounds(ex, type, first, end, count);
    if (!bounds.empty()) {
        std::vector<Part> parts(bounds.size() - 1, blank);
        const int ranges = int(parts.size()), shift = beside ? 1 : 0;
        const bool done = sql::readInParallel(ex, ranges + shift, [&](int i, sql::Executor &on) {
            if (i < shift)
                return beside(on);
            const size_t r = size_t(i - shift);
            read(parts[r], on, bounds[r], bounds[r + 1], count / parts.size() + 1);
        });
        if (done)
            return parts;
    }
    if (beside)
        beside(ex);
    std::vector<Part> one(1, blank);
    read(one[0], ex, first, end, count);
    return one;
}

// The sums of one rate within one voucher, in paise.
struct RateSums
{
    double rate = 0;
    int64_t taxable = 0;
    int64_t cgst = 0;
    int64_t sgst = 0;
    int64_t igst = 0;
};

// Adds a line (its amounts in paise) to the sums of its voucher, whose rates are rates[first..] in the order they
// first came.
void addRateLine(std::vector<RateSums> &rates, size_t first, double rate, int64_t taxable, int64_t cgst, int64_t sgst,
                 int64_t igst);

// A setting as stored, none when the key is missing.
std::optional<QString> settingOf(const SettingsMap &settings, const char *key);

// A voucher whose taxable value and tax are held on the voucher alone, without lines (an imported return): one
// rate, the tax split as its posting splits it, so the reports add up to the tax ledgers.
RateSums headerOnlySums(double subtotal, double tax, bool interState);

// The vouchers of a pass come by date, then id; the reports list them by date, then number (then id). Only
// vouchers of one date can differ in that, so the stable sort runs only when some do.
template <class Voucher> void byDateAndNumber(std::vector<Voucher> &vouchers)
{
    const auto before = [](const Voucher &a, const Voucher &b) {
        return a.seconds != b.seconds ? a.seconds < b.seconds : a.number < b.number;
    };
    if (!std::is_sorted(vouchers.begin(), vouchers.end(), before))
        std::stable_sort(vouchers.begin(), vouchers.end(), before);
}

// A party as the reports show it, read once per call however many vouchers name it.
struct PartyNames
{
    QString name;
    std::optional<QString> gstin; // trimmed, none when missing or blank
    int place = -1;               // GSTR-1 only: the place of supply, an index into the call's places
};

// The party of the current row: its name and GSTIN in the given columns, read the first time the id comes.
// Null when the voucher has no party.
template <class Place>
const PartyNames *partyOf(std::unordered_map<int64_t, PartyNames> &parties, sql::Statement &st, int idColumn,
                          int nameColumn, int gstinColumn, const Place &place)
{
    if (st.isNull(idColumn) || st.isNull(nameColumn))
        return nullptr;
    auto [at, added] = parties.try_emplace(st.int64(idColumn));
    if (added) {
        at->second.name = st.text(nameColumn);
        at->second.gstin = trimmedOrNone(columnText(st, gstinColumn));
        at->second.place = place();
    }
    return &at->second;
}
} // namespace gst_returns
