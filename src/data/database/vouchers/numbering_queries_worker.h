#pragma once

#include "data/database/vouchers/numbering_queries.h"

class AppDatabase;
namespace sql {
class Executor;
}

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
