#pragma once

#include "data/database/vouchers/invoice_document_queries.h"

// The executor forms of invoice_document_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// Everything one invoice prints, read afresh: the voucher, its party, its lines in one joined read with their
// items and variants, the logo, and (only when a line has a size) the items' size orders in one read.
// Throws InvoiceDocumentMissingError when the voucher or its party row is gone. Writes nothing.
InvoiceBill loadInvoiceBill(sql::Executor &ex, const AppDatabase &db, const SettingsMap &settings, int64_t voucherId);

// The smallest sort order of each size name among the sizes of the given items.
QHash<QString, int> sizeOrdersForItems(sql::Executor &ex, const AppDatabase &db, const std::vector<int64_t> &itemIds);
