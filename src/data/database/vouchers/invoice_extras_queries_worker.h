#pragma once

#include "data/database/vouchers/invoice_extras_queries.h"

#include "data/tables/item_variants_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"

// The executor forms of invoice_extras_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

namespace invoiceform {
SourceInvoiceList sourceInvoices(sql::Executor &ex, const AppDatabase &db, const QString &type,
                                 std::optional<int64_t> partyId, int limit);

// The party whose GSTIN is exactly `gstin`, of any kind; none for a blank text.
std::optional<Party> partyByGstin(sql::Executor &ex, const AppDatabase &db, const QString &gstin);
// The first party, in stored order and of any kind, whose name trimmed and lower-cased equals `name` trimmed and
// lower-cased; none for a blank name.
std::optional<Party> partyByName(sql::Executor &ex, const AppDatabase &db, const QString &name);

// Finds the item of each bill line by its name trimmed and lower-cased (the later of two equal names wins) and
// creates the missing ones in one transaction: the name as written, the bill's unit upper-cased ("PCS" when
// blank), its GST rate and its rate as purchase price. A later line with the same name uses the item made for
// the earlier one. Every name is checked before anything is written.
BillLineItems itemsForBillLines(sql::Executor &ex, const AppDatabase &db, const std::vector<CapturedLine> &lines);

VariantGridData variantGridData(sql::Executor &ex, const AppDatabase &db, int64_t itemId);
// The variant of each (colour, size), in order, found or made one after another.
std::vector<int64_t> variantIdsFor(sql::Executor &ex, const AppDatabase &db, int64_t itemId,
                                   const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> &cells);

// Copies the bill file into the company's attachments folder and records it with the voucher ("" as MIME type,
// the file's size). Fails (the voucher untouched) when the copy or the row cannot be written; a copied file
// whose row failed is removed again.
void attachBillFile(sql::Executor &ex, const AppDatabase &db, const AttachmentStore &store, int64_t voucherId,
                    const PickedFile &file);
} // namespace invoiceform
