#pragma once

#include "core/platform/watch_handle.h"
#include "core/vouchers/records.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class AppDatabase;

// The day book's rows, read a window at a time. Rows run newest first by (date, id); a window starts at a
// key (inclusive) or at the top, so a screen holds only the rows around what it shows however long the books
// are. The filters run in SQL.

// What the day book shows: one posting type or all of them (order documents never), an optional half-open
// date range, and a search text.
struct DaybookFilter
{
    std::optional<QString> type{};
    std::optional<QDateTime> from{};
    std::optional<QDateTime> to{};
    // Kept when the lower-cased join of notes, document number, number and party name (single spaces, a
    // missing value as "") contains it. Give it trimmed and lower-cased (foldSearchText); empty keeps all.
    QString search{};
    bool operator==(const DaybookFilter &) const = default;
};

// The search text as the filter compares it: trimmed, lower-cased by Unicode's rules.
QString foldSearchText(const QString &typed);

// A row's place in the order.
struct DaybookKey
{
    int64_t dateSeconds = 0;
    int64_t id = 0;
    bool operator==(const DaybookKey &) const = default;
};

// One row: the voucher with its party's name and its money account's name (none when it names none).
struct DaybookRow
{
    Voucher voucher;
    std::optional<QString> partyName{};
    std::optional<QString> moneyAccountName{};
    DaybookKey key() const { return {voucher.date.toSecsSinceEpoch(), voucher.id}; }
    bool operator==(const DaybookRow &) const = default;
};

// A search of one or two characters is too short for the search index: rather than read every voucher to find
// what matches, it looks at no more than this many vouchers for each row asked for, newest first from where the
// window starts (2,000 for a first page of 100 rows).
inline constexpr int kShortSearchReadsPerRow = 20;

// The rows of a window, and how far a short search looked.
struct DaybookWindow
{
    std::vector<DaybookRow> rows;
    // When a short search stopped at its limit before it found every row asked for: the key of the last voucher it
    // looked at (older vouchers were not searched). None otherwise.
    std::optional<DaybookKey> searchedTo{};
    bool operator==(const DaybookWindow &) const = default;
};

[[nodiscard]] QFuture<std::optional<DaybookKey>> daybookKeyAbove(AppDatabase &db, const DaybookFilter &filter,
                                                                 const DaybookKey &key, int count);
// The window watched: delivered to `context` now and again after every write to the vouchers, parties or
// accounts, re-reading only this window.
sql::WatchHandle watchDaybookWindow(AppDatabase &db, QObject *context, const DaybookFilter &filter,
                                    const std::optional<DaybookKey> &start, int limit,
                                    std::function<void(const DaybookWindow &)> onWindow,
                                    std::function<void(std::exception_ptr)> onError = {});
sql::WatchHandle watchDaybookRows(AppDatabase &db, QObject *context, const DaybookFilter &filter,
                                  const std::optional<DaybookKey> &start, int limit,
                                  std::function<void(const std::vector<DaybookRow> &)> onRows,
                                  std::function<void(std::exception_ptr)> onError = {});
