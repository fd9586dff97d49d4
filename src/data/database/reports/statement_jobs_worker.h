#pragma once

#include "data/database/reports/statement_jobs.h"

// The executor forms of statement_jobs.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

TrialBalancePair trialBalancePair(sql::Executor &ex, const AppDatabase &db, const std::optional<QDateTime> &start,
                                  const QDateTime &end);

// The manual closing stock kept for a period ending at `end`: the number stored under its key, or none when
// the key is missing or its text is not a finite number.
std::optional<double> closingStockOverride(sql::Executor &ex, const AppDatabase &db, const QDateTime &end);

// The profit and loss of [start, end) with the manual closing stock of its end, when one is kept.
ProfitAndLoss profitAndLossWithStockOverride(sql::Executor &ex, const AppDatabase &db, const QDateTime &start,
                                             const QDateTime &end);
