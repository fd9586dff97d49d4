#pragma once

#include "core/invoice/series.h"
#include "core/platform/watch_handle.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class AppDatabase;
class Clock;

// The company's numbering series, kept as one JSON list in the setting "invoice_series_json". Every change
// loads the whole list, changes it and writes it back, so the last writer wins; a caller that takes a number
// inside its saving transaction has the counter's advance committed or rolled back with its voucher.

// A change refused because the stored list is there but cannot be read: writing would replace every series
// with what little the change knows. Nothing is written and the stored text stays as it is.
class InvoiceSeriesUnreadableError : public std::runtime_error
{
public:
    InvoiceSeriesUnreadableError();
};

// The operations on the database's worker, for screens (each described with its executor form in
// series_queries_worker.h). The new series' id is read from the clock when the call is made.
[[nodiscard]] QFuture<std::vector<InvoiceSeries>> loadInvoiceSeries(AppDatabase &db);
[[nodiscard]] QFuture<std::optional<InvoiceSeries>> invoiceSeriesById(AppDatabase &db, const QString &id);
[[nodiscard]] QFuture<std::optional<std::int64_t>> allocateInvoiceSeriesNumber(AppDatabase &db, const QString &id);
[[nodiscard]] QFuture<QString> upsertInvoiceSeries(AppDatabase &db, const Clock &clock,
                                                   const std::optional<QString> &id, const QString &name,
                                                   std::int64_t nextNumber, const QString &prefix,
                                                   const QString &voucherType);
[[nodiscard]] QFuture<void> deleteInvoiceSeries(AppDatabase &db, const QString &id);

// The list, delivered to `context` now and after every write through `db` that touches the settings table.
sql::WatchHandle watchInvoiceSeries(AppDatabase &db, QObject *context,
                                    std::function<void(const std::vector<InvoiceSeries> &)> onList,
                                    std::function<void(std::exception_ptr)> onError = {});
