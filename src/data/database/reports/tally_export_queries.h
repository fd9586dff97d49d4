#pragma once

#include "core/export/tally_export.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <functional>
#include <vector>

class AppDatabase;
class QIODevice;

// The journal of a period for Tally: one ordered statement over the entries dated in [start, end) with their
// lines, accounts, vouchers and parties, read once and in one pass.

// What one written export held.
struct TallyExportSummary
{
    int vouchers = 0;
    int masters = 0;
    std::vector<QString> skippedUnbalancedEntries;
    bool operator==(const TallyExportSummary &) const = default;
};

[[nodiscard]] QFuture<TallyExportBundle> loadTallyExport(AppDatabase &db, const QDateTime &start, const QDateTime &end);
