#pragma once

#include "core/files/picked_file.h"
#include "core/import/bill_capture_result.h"
#include "data/tables/item_variants_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"

#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <utility>
#include <optional>
#include <vector>

class AppDatabase;
class AttachmentStore;
namespace sql {
class Executor;
}

// The invoice form's reads and writes for returns against an invoice, supplier bills and the variant grid.
namespace invoiceform {

// The vouchers a return may be copied from: one type ("sale" or "purchase"), the party's only when a party
// is given, newest date first (then newest id), cancelled ones included; at most `limit` rows, the first page
// of the picker. The names of their parties come in one read over the distinct party ids.
struct SourceInvoiceList
{
    std::vector<Voucher> vouchers{};
    QHash<qint64, QString> partyNames{};
};
SourceInvoiceList sourceInvoices(sql::Executor &ex, const AppDatabase &db, const QString &type,
                                 std::optional<int64_t> partyId, int limit);

// The party whose GSTIN is exactly `gstin`, of any kind; none for a blank text.
std::optional<Party> partyByGstin(sql::Executor &ex, const AppDatabase &db, const QString &gstin);
// The first party, in stored order and of any kind, whose name trimmed and lower-cased equals `name` trimmed and
// lower-cased; none for a blank name.
std::optional<Party> partyByName(sql::Executor &ex, const AppDatabase &db, const QString &name);

// A bill line's item, found or made.
struct BillLineItem
{
    Item item;
    double qty = 0;
    double rate = 0;
};
struct BillLineItems
{
    std::vector<BillLineItem> lines{}; // in bill order, blank descriptions left out
    int created = 0;
};
// The item name a bill description gives: trimmed and held to the 120 characters a name may have. Empty for a
// blank description (the line is skipped).
QString billItemName(const QString &description);
// Finds the item of each bill line by its name trimmed and lower-cased (the later of two equal names wins) and
// creates the missing ones in one transaction: the name as written, the bill's unit upper-cased ("PCS" when
// blank), its GST rate and its rate as purchase price. A later line with the same name uses the item made for
// the earlier one. Every name is checked before anything is written.
BillLineItems itemsForBillLines(sql::Executor &ex, const AppDatabase &db, const std::vector<CapturedLine> &lines);

// What the quantity grid of an item shows: its colour and size names in their order, its variant rows and
// each variant's stock on hand in the item's unit.
struct VariantGridData
{
    QStringList colours{};
    QStringList sizes{};
    std::vector<ItemVariant> variants{};
    std::map<int64_t, double> stock{};
};
VariantGridData variantGridData(sql::Executor &ex, const AppDatabase &db, int64_t itemId);
// The variant of each (colour, size), in order, found or made one after another.
std::vector<int64_t> variantIdsFor(sql::Executor &ex, const AppDatabase &db, int64_t itemId,
                                   const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> &cells);

// The same on the database's worker, for the screen.
[[nodiscard]] QFuture<SourceInvoiceList> sourceInvoices(AppDatabase &db, const QString &type,
                                                        std::optional<int64_t> partyId, int limit);
[[nodiscard]] QFuture<std::optional<Party>> partyByGstin(AppDatabase &db, const QString &gstin);
[[nodiscard]] QFuture<std::optional<Party>> partyByName(AppDatabase &db, const QString &name);
[[nodiscard]] QFuture<VariantGridData> variantGridData(AppDatabase &db, int64_t itemId);
[[nodiscard]] QFuture<std::vector<int64_t>> variantIdsFor(
    AppDatabase &db, int64_t itemId, const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> &cells);
[[nodiscard]] QFuture<BillLineItems> itemsForBillLines(AppDatabase &db, const std::vector<CapturedLine> &lines);

// Copies the bill file into the company's attachments folder and records it with the voucher ("" as MIME type,
// the file's size). Fails (the voucher untouched) when the copy or the row cannot be written; a copied file
// whose row failed is removed again.
void attachBillFile(sql::Executor &ex, const AppDatabase &db, const AttachmentStore &store, int64_t voucherId,
                    const PickedFile &file);
[[nodiscard]] QFuture<void> attachBillFile(AppDatabase &db, const AttachmentStore &store, int64_t voucherId,
                                           const PickedFile &file);

} // namespace invoiceform
