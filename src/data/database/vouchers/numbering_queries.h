#pragma once

#include "core/invoice/numbering.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>

class AppDatabase;
namespace sql {
class Executor;
}

// Voucher numbers as the vouchers table holds them. Every status counts, so a cancelled voucher's number is
// never given again; a deleted voucher no longer counts. A number meant for saving must be taken inside the
// saving write transaction (BEGIN IMMEDIATE): only then can no other window take the same one before the
// voucher is written. Outside a transaction the next number is a proposal for display.

// True when a supply to that saved party crosses states, by the party's GSTIN and state code against the
// settings "gstin" and "state_code". No id, or no such party, gives false.
bool _isInterState(sql::Executor &ex, const AppDatabase &db, const std::optional<std::int64_t> &partyId);

// The highest stored number of the type, within the window when one is given (dates from its start, before
// its end); none when the type has no voucher there.
std::optional<std::int64_t> highestVoucherNumberOfType(sql::Executor &ex, const AppDatabase &db, const QString &type,
                                                       const std::optional<NumberingWindow> &window);
std::optional<std::int64_t> highestSaleNumber(sql::Executor &ex, const AppDatabase &db,
                                              const std::optional<NumberingWindow> &window);

// The number the next voucher of the type dated `date` takes under its rule: the start number when none is
// stored in the rule's window, else the larger of the highest + 1 and the start number.
std::int64_t nextNumberForType(sql::Executor &ex, const AppDatabase &db, const QString &type,
                               const InvoiceNumbering &numbering, const QDateTime &date);
std::int64_t nextSaleNumber(sql::Executor &ex, const AppDatabase &db, const InvoiceNumbering &numbering,
                            const QDateTime &date);

// The plain counter of payments, expenses, income and the like: one above the highest of the type, else 1.
std::int64_t nextVoucherNumber(sql::Executor &ex, const AppDatabase &db, const QString &type);

// The same reads run on the database's worker, for screens (proposals only: see above).
[[nodiscard]] QFuture<bool> _isInterState(AppDatabase &db, const std::optional<std::int64_t> &partyId);
[[nodiscard]] QFuture<std::int64_t> nextNumberForType(AppDatabase &db, const QString &type, const InvoiceNumbering &numbering,
                                        const QDateTime &date);
[[nodiscard]] QFuture<std::int64_t> nextSaleNumber(AppDatabase &db, const InvoiceNumbering &numbering, const QDateTime &date);
[[nodiscard]] QFuture<std::int64_t> nextVoucherNumber(AppDatabase &db, const QString &type);
