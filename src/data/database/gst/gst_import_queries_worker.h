#pragma once

#include "data/database/gst/gst_import_queries.h"

// The executor forms of gst_import_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// The party with exactly this GSTIN (trimmed and upper-cased), its type widened to "both" when it is neither
// "both" nor the wanted one ("supplier" for purchases, "customer" for sales); else a new party with the name
// (the GSTIN when empty), the GSTIN, its state code and the wanted type. Raises when two parties hold the
// GSTIN or the database refuses the row.
int64_t _findOrCreatePartyForGstImport(sql::Executor &ex, const AppDatabase &db, bool purchases,
                                       const QString &gstin, const QString &partyName);

// Imports the rows (merged by invoice first). Each invoice is one transaction (party, duplicate test, number,
// voucher, then its posting); a failing invoice is reported in the summary and the others go on. An invoice
// with an amount past kMaxAmount (read, or summed over its rates) fails with "Amount too large: …" before
// anything of it is written, as does, on a sheet with tax columns, an invoice whose value is more than ₹1 from
// its taxable value plus tax (the failure names both figures); the notes are cut to kMaxImportedNotes and new parties' names to kMaxImportedName. A posting that
// fails is undone alone: the voucher stays saved and the invoice is counted as failed. An import that stops
// part-way keeps the invoices it finished, and the same file imported again adds exactly the others.
// `afterInvoice` (a test seam) is called after each invoice written or found already in the book, with the
// number handled so far; throwing from it stops the import there, as a crash would.
GstImportSummary importGstReturnRows(sql::Executor &ex, AppDatabase &db, const QList<gstimport::GstInvoiceRow> &rows,
                                     std::optional<int64_t> createdBy, gstimport::GstReturnKind kind,
                                     const std::function<void(int handled)> &afterInvoice = {});

// The duplicate tests of a sale and of a purchase, for tests and the benchmark.
namespace gstimportsql {
extern const char *const kSaleDuplicateTest;
extern const char *const kPurchaseDuplicateTest;
}
