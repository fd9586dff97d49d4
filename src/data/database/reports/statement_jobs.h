#pragma once

#include "data/database/accounting/journal_queries.h"
#include "data/database/reports/statement_queries.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <optional>
#include <vector>

class AppDatabase;

// The statement tabs' reads that belong together, each as one job on the database's worker.

// The trial balances at the start and at the end of a period: the balances brought in (none without a start) and
// those carried out, with the entries dated before the end that the books' totals leave out, and these figures
// with them.
struct TrialBalancePair
{
    std::vector<TrialBalanceRow> opening;
    std::vector<TrialBalanceRow> closing;
    std::vector<LeftOutOfTotals> leftOut{};
};
[[nodiscard]] QFuture<TrialBalancePair> trialBalancePair(AppDatabase &db, const std::optional<QDateTime> &start,
                                                         const QDateTime &end);

// Its decimal text as stored: the shortest form that reads back the same, whole numbers with ".0" (15000.0).
QString closingStockText(double value);

[[nodiscard]] QFuture<ProfitAndLoss> profitAndLossWithStockOverride(AppDatabase &db, const QDateTime &start,
                                                                    const QDateTime &end);
