#pragma once

#include "data/tables/items_table.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// An item id that names no item; the message is the sentence shown.
class NoSuchItemError : public std::runtime_error
{
public:
    NoSuchItemError() : std::runtime_error("That item no longer exists") {}
};

// Deletes an item that no voucher line names, in one transaction with the clearing of its group and barcode
// entries. Every line counts, of any voucher type or status, so a refused delete (its sentence is returned)
// changes nothing; "That item no longer exists" when there is no such item. The item's colours, sizes and
// variants go with it. A recipe, production or job-work row that names the item makes the database refuse the
// delete: the sql::SqlError is thrown and nothing changes, the map entries included.
std::optional<QString> deleteItem(sql::Executor &ex, const AppDatabase &db, int64_t itemId);

[[nodiscard]] QFuture<std::optional<QString>> deleteItem(AppDatabase &db, int64_t itemId);

// The opening stock of one colour and size of an item sold by size and colour (none or blank: no colour / no
// size).
struct ItemVariantOpening
{
    std::optional<QString> colour;
    std::optional<QString> size;
    double quantity = 0;

    bool operator==(const ItemVariantOpening &) const = default;
};

// Everything the item form writes for one item.
struct ItemSaveRequest
{
    std::optional<int64_t> id; // none for a new item
    ItemsChanges row;        // the item's columns; id and created_at absent
    std::optional<QString> groupId;
    QString barcode; // as typed; blank takes the item's barcode away
    // When set, the colour and size lists are replaced and each opening is set on its variant (found or made);
    // no variant is ever deleted. When not, the stored lists and variants stay as they are.
    bool writeVariants = false;
    QStringList colours;
    QStringList sizes;
    std::vector<ItemVariantOpening> openings;
};

// What a save gave: the item as stored, or the name of the item that already holds the barcode ("another
// item" when that item's row is gone), in which case nothing was written.
struct ItemSaveResult
{
    std::optional<Item> item;
    std::optional<QString> barcodeHolder;
};

// Saves the item in one transaction: the barcode check, the row (inserted, or updated by id), its group, its
// barcode, then its colours, sizes and variant openings, and reads the row back. A failure anywhere (a name
// or a size the table refuses, another window holding the books) writes nothing at all. Throws
// NoSuchItemError when the item being edited no longer exists.
ItemSaveResult saveItem(sql::Executor &ex, const AppDatabase &db, const ItemSaveRequest &request);
[[nodiscard]] QFuture<ItemSaveResult> saveItem(AppDatabase &db, const ItemSaveRequest &request);

// Reads one item; none when no item has the id.
std::optional<Item> itemById(sql::Executor &ex, const AppDatabase &db, int64_t itemId);
[[nodiscard]] QFuture<std::optional<Item>> itemById(AppDatabase &db, int64_t itemId);

// Every item sold by size and colour other than `except`, by name.
std::vector<Item> variantItems(sql::Executor &ex, const AppDatabase &db, std::optional<int64_t> except);
[[nodiscard]] QFuture<std::vector<Item>> variantItems(AppDatabase &db, std::optional<int64_t> except);
