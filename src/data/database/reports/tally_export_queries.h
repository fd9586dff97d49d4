#pragma once

#include "core/export/tally_export.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <functional>
#include <vector>

class AppDatabase;
class QIODevice;

// What one written export held.
struct TallyExportSummary
{
    int vouchers = 0;
    int masters = 0;
    std::vector<QString> skippedUnbalancedEntries;
    bool operator==(const TallyExportSummary &) const = default;
};

[[nodiscard]] QFuture<TallyExportBundle> loadTallyExport(AppDatabase &db, const QDateTime &start, const QDateTime &end);
