#pragma once

#include "data/database/reports/statement_queries.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <optional>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// The statement tabs' reads that belong together, each as one job on the database's worker.

// The trial balances at the start and at the end of a period: the balances brought in and those carried out.
struct TrialBalancePair
{
    std::vector<TrialBalanceRow> opening;
    std::vector<TrialBalanceRow> closing;
};
TrialBalancePair trialBalancePair(sql::Executor &ex, const AppDatabase &db, const QDateTime &start,
                                  const QDateTime &end);
[[nodiscard]] QFuture<TrialBalancePair> trialBalancePair(AppDatabase &db, const QDateTime &start,
                                                         const QDateTime &end);

// The manual closing stock kept for a period ending at `end`: the number stored under its key, or none when
// the key is missing or its text is not a finite number.
std::optional<double> closingStockOverride(sql::Executor &ex, const AppDatabase &db, const QDateTime &end);
// Its decimal text as stored: the shortest form that reads back the same, whole numbers with ".0" (15000.0).
QString closingStockText(double value);

// The profit and loss of [start, end) with the manual closing stock of its end, when one is kept.
ProfitAndLoss profitAndLossWithStockOverride(sql::Executor &ex, const AppDatabase &db, const QDateTime &start,
                                             const QDateTime &end);
[[nodiscard]] QFuture<ProfitAndLoss> profitAndLossWithStockOverride(AppDatabase &db, const QDateTime &start,
                                                                    const QDateTime &end);
