#pragma once

#include "core/invoice/numbering.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>

class AppDatabase;

// Voucher numbers as the vouchers table holds them. Every status counts, so a cancelled voucher's number is
// never given again; a deleted voucher no longer counts. A number meant for saving must be taken inside the
// saving write transaction (BEGIN IMMEDIATE): only then can no other window take the same one before the
// voucher is written. Outside a transaction the next number is a proposal for display.

// The same reads run on the database's worker, for screens (proposals only: see above).
[[nodiscard]] QFuture<std::int64_t> nextNumberForType(AppDatabase &db, const QString &type, const InvoiceNumbering &numbering,
                                        const QDateTime &date);
[[nodiscard]] QFuture<std::int64_t> nextSaleNumber(AppDatabase &db, const InvoiceNumbering &numbering, const QDateTime &date);
[[nodiscard]] QFuture<std::int64_t> nextVoucherNumber(AppDatabase &db, const QString &type);
