#pragma once

#include "core/items/item_barcodes.h"
#include "data/sql/watch_hub.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

class AppDatabase;
namespace sql {
class Executor;
}

// Each item's barcode, kept as one JSON setting ("item_barcode_map_json") read whole, changed and written
// back whole in one transaction. Codes are stored normalised (trimmed, upper-cased); nothing here keeps two
// items from holding one code (the item form refuses that).

ItemIdMap loadItemBarcodes(sql::Executor &ex, const AppDatabase &db);
// Sets the item's code, normalised; none or a code that is blank once trimmed removes the item's entry.
void setItemBarcode(sql::Executor &ex, const AppDatabase &db, int64_t itemId, const std::optional<QString> &code);
// The item holding the code (normalised before comparing): the first in stored order; none for a blank code
// or when no item has it. The asking item itself can be the answer.
std::optional<int64_t> barcodeOwner(sql::Executor &ex, const AppDatabase &db, const QString &code);
void _saveItemBarcodes(sql::Executor &ex, const AppDatabase &db, const ItemIdMap &map);

[[nodiscard]] QFuture<ItemIdMap> loadItemBarcodes(AppDatabase &db);
[[nodiscard]] QFuture<void> setItemBarcode(AppDatabase &db, int64_t itemId, const std::optional<QString> &code);
[[nodiscard]] QFuture<std::optional<int64_t>> barcodeOwner(AppDatabase &db, const QString &code);

// The item-to-barcode map, delivered to `context` now and after every write through `db` to the settings.
sql::WatchHandle watchItemBarcodes(AppDatabase &db, QObject *context, std::function<void(const ItemIdMap &)> onMap,
                                   std::function<void(std::exception_ptr)> onError = {});

inline constexpr const char *kItemBarcodeMapKey = "item_barcode_map_json";
