#pragma once

#include "core/items/records.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

class AppDatabase;

// An item id that names no item; the message is the sentence shown.
class NoSuchItemError : public std::runtime_error
{
public:
    NoSuchItemError() : std::runtime_error("That item no longer exists") {}
};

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

[[nodiscard]] QFuture<ItemSaveResult> saveItem(AppDatabase &db, const ItemSaveRequest &request);

[[nodiscard]] QFuture<std::optional<Item>> itemById(AppDatabase &db, int64_t itemId);

[[nodiscard]] QFuture<std::vector<Item>> variantItems(AppDatabase &db, std::optional<int64_t> except);
