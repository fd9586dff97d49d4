#pragma once

#include "services/ledger/bulk_ledger_pdf.h"

// The executor forms of bulk_ledger_pdf.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// Every account by code, then every party by name, each loading its ledger of [from, to). None is skipped,
// a ledger without lines included.
std::vector<BulkLedgerEntry> _entries(sql::Executor &ex, const AppDatabase &db, const QDateTime &from,
                                      const QDateTime &to);
