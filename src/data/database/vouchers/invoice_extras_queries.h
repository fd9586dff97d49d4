#pragma once

#include "core/files/picked_file.h"
#include "core/import/bills/bill_capture_result.h"
#include "core/items/records.h"
#include "core/parties/records.h"
#include "core/vouchers/records.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <optional>
#include <vector>

class AppDatabase;
class AttachmentStore;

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

// A bill line's item, found or made.
struct BillLineItem
{
    Item item;
    double qty = 0;
    double rate = 0;
    double discountPct = 0;
    // The bill's whole description, trimmed, when the item's name is not the same text (a name cut to its
    // column's length, or an item found by a shorter name): the line carries it. None otherwise.
    std::optional<QString> description{};
};
struct BillLineItems
{
    std::vector<BillLineItem> lines{}; // in bill order, blank descriptions left out
    int created = 0;
};
// The item name a bill description gives: trimmed and held to the 120 characters a name may have, cut after the
// last whole word that fits (mid-word only when the first word alone is longer). Empty for a blank description
// (the line is skipped).
QString billItemName(const QString &description);

// A supplier's bill to save with its purchase: the company's database file (the attachments folder is beside
// it), the file as chosen, and the time of the save, which names the copy.
struct BillAttachment
{
    QString databasePath;
    PickedFile file;
    QDateTime at;
};

// How long a copy marked for a save may wait for its commit before it counts as left behind: far longer than
// any save waits for another window's write lock.
inline constexpr std::chrono::minutes kUnsavedCopyAge{5};

// What the quantity grid of an item shows: its colour and size names in their order, its variant rows and
// each variant's stock on hand in the item's unit.
struct VariantGridData
{
    QStringList colours{};
    QStringList sizes{};
    std::vector<ItemVariant> variants{};
    std::map<int64_t, double> stock{};
};

// The same on the database's worker, for the screen.
[[nodiscard]] QFuture<SourceInvoiceList> sourceInvoices(AppDatabase &db, const QString &type,
                                                        std::optional<int64_t> partyId, int limit);
[[nodiscard]] QFuture<std::optional<Party>> partyByGstin(AppDatabase &db, const QString &gstin);
[[nodiscard]] QFuture<std::optional<Party>> partyByName(AppDatabase &db, const QString &name);
[[nodiscard]] QFuture<VariantGridData> variantGridData(AppDatabase &db, int64_t itemId);
[[nodiscard]] QFuture<std::vector<int64_t>> variantIdsFor(
    AppDatabase &db, int64_t itemId, const std::vector<std::pair<std::optional<QString>, std::optional<QString>>> &cells);
// Set, `cancel` ends the work at its next look (ImportCancelled) with nothing written.
[[nodiscard]] QFuture<BillLineItems> itemsForBillLines(AppDatabase &db, const std::vector<CapturedLine> &lines,
                                                       std::shared_ptr<const std::atomic<bool>> cancel = {});

// The copies left behind by saves that never committed (removeUnsavedBillCopies), swept when the company opens;
// how many were removed.
[[nodiscard]] QFuture<int> removeUnsavedBillCopies(AppDatabase &db, const QString &databasePath, const QDateTime &now);
} // namespace invoiceform
