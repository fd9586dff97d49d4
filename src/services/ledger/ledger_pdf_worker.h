#pragma once

#include "data/database/accounting/ledger_queries_worker.h"
#include "services/ledger/ledger_pdf.h"

// The executor forms of ledger_pdf.h, for services, other queries, tests and benches.

// The business logo of letterheads: the setting "blob_logo" as Base64 text; null when missing, empty or not
// an image.
QImage loadLedgerLogo(sql::Executor &ex, const AppDatabase &db);
