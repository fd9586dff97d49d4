#pragma once

#include "data/database/reports/tally_export_queries.h"

// The executor forms of tally_export_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// Hands each journal row to `onRow` in journal order (entry date, entry id, line id).
void forEachTallyJournalRow(sql::Executor &ex, const AppDatabase &db, const QDateTime &start, const QDateTime &end,
                            const std::function<void(const TallyJournalRow &)> &onRow);

// The whole export in memory: masters, vouchers and the entries left out.
TallyExportBundle loadTallyExport(sql::Executor &ex, const AppDatabase &db, const QDateTime &start,
                                  const QDateTime &end);

// Streams the export of [start, end) to `out` as it reads the journal: the same bytes as writing the
// loaded bundle, in memory bounded by the number of ledgers. The vouchers wait in a temporary file until
// the masters are known. Throws std::runtime_error when a file cannot be written.
TallyExportSummary writeTallyExport(sql::Executor &ex, const AppDatabase &db, const QDateTime &start,
                                    const QDateTime &end, TallyFormat format, QIODevice &out);

// The statement, for the benchmark.
namespace tallysql {
extern const char *const kJournalRows;
}
