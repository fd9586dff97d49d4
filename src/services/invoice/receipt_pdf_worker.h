#pragma once

#include "services/invoice/receipt_pdf.h"

// The executor forms of receipt_pdf.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// Reads the voucher, its party, its two accounts and the logo; the letterhead comes from `settings`. Throws
// InvoiceDocumentMissingError when the voucher does not exist. Writes nothing.
ReceiptDocument loadReceiptDocument(sql::Executor &ex, const AppDatabase &db, const SettingsMap &settings,
                                    int64_t voucherId);
