/*
 * Bundles statement reads so that each set runs as one job on one executor, and looks up the
 * manual closing stock before the profit and loss is computed. The database overloads wrap the
 * executor forms; they copy the dates into the job but hold the database by reference, so it must
 * outlive the job.
 */
#include "data/database/reports/statement_jobs_worker.h"
#include "data/database/accounting/journal_queries_worker.h"
#include "data/database/reports/statement_queries_worker.h"

#include "core/settings/settings_readers.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"

#include <QLocale>

#include <cmath>

TrialBalancePair trialBalancePair(sql::Executor &ex, const AppDatabase &db, const std::optional<QDateTime> &start,
                                  const QDateTime &end)
{
    TrialBalancePair pair;
    // An empty start passed on would make trialBalance count every line, so the opening list is
    // left empty instead.
    if (start)
        pair.opening = trialBalance(ex, db, *start);
    pair.closing = trialBalance(ex, db, end);
    pair.leftOut = entriesLeftOutOfTotals(ex, end);
    return pair;
}

QFuture<TrialBalancePair> trialBalancePair(AppDatabase &db, const std::optional<QDateTime> &start,
                                           const QDateTime &end)
{
    return db.run([&db, start, end](sql::Executor &ex) { return trialBalancePair(ex, db, start, end); });
}

std::optional<double> closingStockOverride(sql::Executor &ex, const AppDatabase &db, const QDateTime &end)
{
    const std::optional<QString> text = readSetting(ex, db, stockValueOverrideKey(end));
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = text->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString closingStockText(double value)
{
    // 15000 prints as "15000" and gains ".0", 0.5 stays "0.5", and 1e21 switches to exponent form,
    // which the "e" test leaves alone.
    QString text = QString::number(value, std::fabs(value) < 1e21 ? 'f' : 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

ProfitAndLoss profitAndLossWithStockOverride(sql::Executor &ex, const AppDatabase &db, const QDateTime &start,
                                             const QDateTime &end)
{
    return profitAndLoss(ex, db, start, end, closingStockOverride(ex, db, end));
}

QFuture<ProfitAndLoss> profitAndLossWithStockOverride(AppDatabase &db, const QDateTime &start, const QDateTime &end)
{
    return db.run([&db, start, end](sql::Executor &ex) { return profitAndLossWithStockOverride(ex, db, start, end); });
}
