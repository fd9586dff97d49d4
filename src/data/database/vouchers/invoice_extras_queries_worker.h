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
// the earlier one. Every name is checked before anything is written. Under an ImportCancelScope whose flag is set
// it ends at its next look with ImportCancelled, and the transaction leaves nothing written.
BillLineItems itemsForBillLines(sql::Executor &ex, const AppDatabase &db, const std::vector<CapturedLine> &lines);

VariantGridData variantGridData(sql::Executor &ex, const AppDatabase &db, int64_t itemId);
// The variant of each (colour, size), in order, found or made one after another.
std::vector<int64_t> variantIdsFor(sql::Executor &ex, const AppDatabase &db, int64_t itemId,
                                   const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> &cells);

// The bill's copy for one save of its purchase, so that the two are kept together or not at all: made before
// the save's transaction (the file is copied into the attachments folder under its stored name, marked as
// waiting for its save), recorded inside that transaction (record: the attachment row, "" as MIME type and the
// file's size), kept once the transaction has committed (committed) and removed otherwise (when this object
// goes without committed). A program killed in between leaves a marked copy that removeUnsavedBillCopies finds.
// A copy that cannot be made is no reason to refuse the purchase: failed() says so and record writes nothing.
class BillCopyForSave
{
public:
    // Sweeps the copies left behind by earlier saves, then copies `bill` (none: nothing to attach).
    BillCopyForSave(sql::Executor &ex, const std::optional<BillAttachment> &bill);
    ~BillCopyForSave();
    BillCopyForSave(const BillCopyForSave &) = delete;
    BillCopyForSave &operator=(const BillCopyForSave &) = delete;

    // The row of the copy for `voucherId`, inside the save's transaction.
    void record(sql::Executor &ex, const AppDatabase &db, int64_t voucherId) const;
    // The save's transaction has committed: the copy stays.
    void committed();
    // A bill was given but its copy could not be made.
    bool failed() const { return m_failed; }

private:
    std::optional<BillAttachment> m_bill;
    std::optional<QString> m_stored;
    bool m_failed = false;
    bool m_committed = false;
};

// Removes what saves killed between their copy and their commit left in the attachments folder of `store`: every
// copy whose mark is at least kUnsavedCopyAge old and that no attachment row names (a copy a row names only
// loses its mark). Younger marks belong to saves that may still be running, here or in another window. Files
// without a mark are never touched: a copy whose row went with a restored backup is still that backup's file.
// Returns how many copies were removed; a file that cannot be removed is left for the next sweep.
int removeUnsavedBillCopies(sql::Executor &ex, const AttachmentStore &store);
} // namespace invoiceform
