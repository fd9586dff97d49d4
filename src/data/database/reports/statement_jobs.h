#pragma once

#include "data/database/reports/statement_queries.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <optional>
#include <vector>

class AppDatabase;

// The statement tabs' reads that belong together, each as one job on the database's worker.

// The trial balances at the start and at the end of a period: the balances brought in and those carried out.
struct TrialBalancePair
{
    std::vector<TrialBalanceRow> opening;
    std::vector<TrialBalanceRow> closing;
};
[[nodiscard]] QFuture<TrialBalancePair> trialBalancePair(AppDatabase &db, const QDateTime &start,
                                                         const QDateTime &end);

// Its decimal text as stored: the shortest form that reads back the same, whole numbers with ".0" (15000.0).
QString closingStockText(double value);

[[nodiscard]] QFuture<ProfitAndLoss> profitAndLossWithStockOverride(AppDatabase &db, const QDateTime &start,
                                                                    const QDateTime &end);
