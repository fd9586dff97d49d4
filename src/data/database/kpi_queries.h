#pragma once

#include "data/database/voucher_queries.h"
#include "data/tables/voucher_credit_adjustments_table.h"

// Figures over the books that the forms and the dashboard read.

// The sale's sales-return credit, or none. Throws when the sale has more than one (never left by
// setSaleCreditAdjustment).
std::optional<VoucherCreditAdjustment> saleCreditAdjustment(sql::Executor &ex, const AppDatabase &db,
                                                            int64_t saleVoucherId);
// The party's sales returns with credit left, by date: credit applied by cancelled sales counts as free, and
// the sale being edited sees its own credit as free.
std::vector<OutstandingReturnRow> outstandingSalesReturns(sql::Executor &ex, const AppDatabase &db, int64_t partyId,
                                                          std::optional<int64_t> editedSaleId = {});
// The unpaid amount of one sale or purchase: its total less what was paid on it and less what its active
// returns carry net of their own payments. None for other types, a missing voucher, a bill without a party,
// a bill dated after `now`, or half a paisa or less due.
std::optional<double> invoiceOutstanding(sql::Executor &ex, const AppDatabase &db, int64_t voucherId,
                                         const QDateTime &now);

[[nodiscard]] QFuture<std::optional<VoucherCreditAdjustment>> saleCreditAdjustment(AppDatabase &db,
                                                                                   int64_t saleVoucherId);
[[nodiscard]] QFuture<std::vector<OutstandingReturnRow>> outstandingSalesReturns(
    AppDatabase &db, int64_t partyId, std::optional<int64_t> editedSaleId = {});
[[nodiscard]] QFuture<std::optional<double>> invoiceOutstanding(AppDatabase &db, int64_t voucherId,
                                                                const QDateTime &now);
