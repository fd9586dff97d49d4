#pragma once

#include "core/items/item_barcodes.h"
#include "core/platform/watch_handle.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

class AppDatabase;

// Each item's barcode, kept as one JSON setting ("item_barcode_map_json") read whole, changed and written
// back whole in one transaction. Codes are stored normalised (trimmed, upper-cased); nothing here keeps two
// items from holding one code (the item form refuses that).

[[nodiscard]] QFuture<ItemIdMap> loadItemBarcodes(AppDatabase &db);
[[nodiscard]] QFuture<void> setItemBarcode(AppDatabase &db, int64_t itemId, const std::optional<QString> &code);
[[nodiscard]] QFuture<std::optional<int64_t>> barcodeOwner(AppDatabase &db, const QString &code);

// The item-to-barcode map, delivered to `context` now and after every write through `db` to the settings.
sql::WatchHandle watchItemBarcodes(AppDatabase &db, QObject *context, std::function<void(const ItemIdMap &)> onMap,
                                   std::function<void(std::exception_ptr)> onError = {});

inline constexpr const char *kItemBarcodeMapKey = "item_barcode_map_json";
