#pragma once

#include "data/database/vouchers/series_queries.h"

#include "data/sql/watch_hub.h"

// The executor forms of series_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// The stored list; a missing, blank or unreadable setting gives no series.
std::vector<InvoiceSeries> loadInvoiceSeries(sql::Executor &ex, const AppDatabase &db);
std::optional<InvoiceSeries> invoiceSeriesById(sql::Executor &ex, const AppDatabase &db, const QString &id);

// Takes the next number of the series and advances its counter; none, writing nothing, when no series has
// the id or the stored list cannot be read (the caller then numbers the voucher by its type's own counter).
std::optional<std::int64_t> allocateInvoiceSeriesNumber(sql::Executor &ex, const AppDatabase &db, const QString &id);

// The changes below throw InvoiceSeriesUnreadableError, writing nothing, when the stored list cannot be read.

// Changes the series with that id, or adds a new active one whose id is the clock's time in microseconds
// since the epoch. Gives the id of the series written.
QString upsertInvoiceSeries(sql::Executor &ex, const AppDatabase &db, const Clock &clock,
                            const std::optional<QString> &id, const QString &name, std::int64_t nextNumber,
                            const QString &prefix, const QString &voucherType);
// Removes every series with that id; the documents already numbered by it keep their numbers.
void deleteInvoiceSeries(sql::Executor &ex, const AppDatabase &db, const QString &id);
// Writes the list as it is, replacing whatever is stored.
void _saveInvoiceSeries(sql::Executor &ex, const AppDatabase &db, const std::vector<InvoiceSeries> &list);
