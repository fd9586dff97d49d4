#pragma once

#include "data/database/reports/statement_queries.h"

// The executor forms of statement_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// The value of stock on hand before a moment (the items' stock at a period's start or end).
using ClosingStockValue = std::function<double(sql::Executor &ex, const AppDatabase &db, const QDateTime &end)>;

// The system closing stock: the items' stock value before the local date of `end` (stockValueAsOf). A period
// ends at a day's first moment, so this is the stock at the close of its last day.
double itemsClosingStock(sql::Executor &ex, const AppDatabase &db, const QDateTime &end);

// Every account in code order with the sums of its lines whose entry is dated strictly before asOf (every line
// when asOf is absent). Accounts without lines give 0 and 0.
std::vector<TrialBalanceRow> trialBalance(sql::Executor &ex, const AppDatabase &db,
                                          const std::optional<QDateTime> &asOf = std::nullopt);

// The income and expense accounts that moved in [start, end), with the opening stock (stockValue at start) and
// the closing stock (stockValue at end, or the override when one is given; the system figure is kept beside it).
ProfitAndLoss profitAndLoss(sql::Executor &ex, const AppDatabase &db, const QDateTime &start, const QDateTime &end,
                            const std::optional<double> &closingStockOverride = std::nullopt,
                            const ClosingStockValue &stockValue = itemsClosingStock);

// Assets, liabilities and equity from the trial balance before asOf, with the profit to date in equity. The
// stock in hand at the date (the profit and loss's system closing stock) is added to the stock account's row,
// and the items' opening stock, which no voucher posted, to the capital account's row as capital brought in.
BalanceSheet balanceSheet(sql::Executor &ex, const AppDatabase &db, const QDateTime &asOf);

// The six GST accounts' movement in [start, end), from the journal only.
GstLiability gstLiability(sql::Executor &ex, const AppDatabase &db, const QDateTime &start, const QDateTime &end);

// The profit and loss on the database's worker with another stock value (tests).
[[nodiscard]] QFuture<ProfitAndLoss> profitAndLoss(AppDatabase &db, const QDateTime &start, const QDateTime &end,
                                                   const std::optional<double> &closingStockOverride,
                                                   ClosingStockValue stockValue);
