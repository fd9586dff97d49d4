/*
 * Finds the next voucher number by asking the vouchers table for the highest one stored for a
 * type, optionally inside a date window, and stepping past it. The executor forms do the work on
 * the connection they are handed; the QFuture forms pass the same work to db.run. Nothing is
 * reserved or written here, so two calls with no voucher saved between them give the same number.
 */
#include "data/database/vouchers/numbering_queries_worker.h"

#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace {

constexpr const char *_highestOfType = "SELECT MAX(number) AS n FROM vouchers WHERE type = ?";
// The window is half open: a voucher dated exactly at the end falls in the next window, so
// neighbouring windows never count it twice.
constexpr const char *_highestOfTypeInWindow =
    "SELECT MAX(number) AS n FROM vouchers WHERE type = ? AND date >= ? AND date < ?";
constexpr const char *_highestSale = "SELECT MAX(number) AS n FROM vouchers WHERE type = 'sale'";
constexpr const char *_highestSaleInWindow =
    "SELECT MAX(number) AS n FROM vouchers WHERE type = 'sale' AND date >= ? AND date < ?";

// MAX over no rows still gives one row, holding NULL, so NULL means that no voucher matched. It
// stays apart from a stored 0.
std::optional<std::int64_t> _number(const sql::SqlValue &value)
{
    if (sql::isNull(value))
        return std::nullopt;
    return sql::FieldTraits<std::int64_t>::fromSql(value);
}

sql::SqlArgs _withWindow(sql::SqlArgs args, const NumberingWindow &window)
{
    // The bounds go behind whatever args already holds, matching the placeholders: type first
    // where the query has one, then start, then end.
    args.push_back(sql::toEpochSeconds(window.start));
    args.push_back(sql::toEpochSeconds(window.end));
    return args;
}

} // namespace

std::optional<std::int64_t> highestVoucherNumberOfType(sql::Executor &ex, const AppDatabase &, const QString &type,
                                                       const std::optional<NumberingWindow> &window)
{
    if (!window)
        return _number(ex.scalar(_highestOfType, {type}));
    return _number(ex.scalar(_highestOfTypeInWindow, _withWindow({type}, *window)));
}

std::optional<std::int64_t> highestSaleNumber(sql::Executor &ex, const AppDatabase &,
                                              const std::optional<NumberingWindow> &window)
{
    if (!window)
        return _number(ex.scalar(_highestSale));
    return _number(ex.scalar(_highestSaleInWindow, _withWindow({}, *window)));
}

std::int64_t nextNumberForType(sql::Executor &ex, const AppDatabase &db, const QString &type,
                               const InvoiceNumbering &numbering, const QDateTime &date)
{
    // The window comes from the voucher's own date, not from today, so a backdated voucher is
    // numbered within the period it belongs to.
    return nextNumberAfter(highestVoucherNumberOfType(ex, db, type, numbering.windowFor(date)), numbering.startNumber);
}

std::int64_t nextSaleNumber(sql::Executor &ex, const AppDatabase &db, const InvoiceNumbering &numbering,
                            const QDateTime &date)
{
    return nextNumberAfter(highestSaleNumber(ex, db, numbering.windowFor(date)), numbering.startNumber);
}

std::int64_t nextVoucherNumber(sql::Executor &ex, const AppDatabase &db, const QString &type)
{
    // Adding one in SQL would turn the largest integer into a real number; refuse instead of wrapping.
    const std::optional<std::int64_t> highest = highestVoucherNumberOfType(ex, db, type, std::nullopt);
    if (!highest)
        return 1;
    if (*highest == std::numeric_limits<std::int64_t>::max())
        throw std::overflow_error("No voucher number is left above " + std::to_string(*highest));
    return *highest + 1;
}

QFuture<std::int64_t> nextNumberForType(AppDatabase &db, const QString &type, const InvoiceNumbering &numbering,
                                        const QDateTime &date)
{
    // Type, rule and date are copied because the caller's references may be gone when the worker
    // runs; db is held by reference and must outlive the run.
    return db.run(
        [&db, type, numbering, date](sql::Executor &ex) { return nextNumberForType(ex, db, type, numbering, date); });
}

QFuture<std::int64_t> nextSaleNumber(AppDatabase &db, const InvoiceNumbering &numbering, const QDateTime &date)
{
    return db.run([&db, numbering, date](sql::Executor &ex) { return nextSaleNumber(ex, db, numbering, date); });
}

QFuture<std::int64_t> nextVoucherNumber(AppDatabase &db, const QString &type)
{
    return db.run([&db, type](sql::Executor &ex) { return nextVoucherNumber(ex, db, type); });
}
