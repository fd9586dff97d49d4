#pragma once

#include "data/database/gst/gst_returns.h"

// The executor forms of gst_returns.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

namespace gst_returns {
Gstr1Report gstr1(sql::Executor &ex, const AppDatabase &db, const QDateTime &from, const QDateTime &to);
std::vector<GstHsnRow> hsnSummary(sql::Executor &ex, const AppDatabase &db, const QDateTime &from, const QDateTime &to);
std::vector<GstDocRow> documentSummary(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                       const QDateTime &to);
InputCreditReport inputCreditRegister(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                      const QDateTime &to);
// The non-cancelled vouchers of `type` in the window, by date and number; `limit` rows from `offset` when a
// limit is given. The amount paid of a sale or a purchase is what the receivables or payables ageing at `now`
// allocates to it (a bill without a party is paid in full; one dated after `now`'s second counts what was paid on
// it), so that what the register leaves to collect or to pay is the ageing's; other types read the amount paid
// stored on the voucher.
std::vector<RegisterEntry> salesRegister(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                         const QDateTime &to, const QString &type, const QDateTime &now,
                                         std::optional<int> limit = std::nullopt, int offset = 0);
// The register's count and sums; `unpaid` is the sum of total less paid over its entries (paid as above).
RegisterSummary registerSummary(sql::Executor &ex, const AppDatabase &db, const QDateTime &from, const QDateTime &to,
                                const QString &type, const QDateTime &now);
} // namespace gst_returns
