#pragma once

#include "data/database/items/item_barcode_queries.h"

#include "data/sql/watch_hub.h"

// The executor forms of item_barcode_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

ItemIdMap loadItemBarcodes(sql::Executor &ex, const AppDatabase &db);
// Sets the item's code, normalised; none or a code that is blank once trimmed removes the item's entry.
void setItemBarcode(sql::Executor &ex, const AppDatabase &db, int64_t itemId, const std::optional<QString> &code);
// The item holding the code (normalised before comparing): the first in stored order; none for a blank code
// or when no item has it. The asking item itself can be the answer.
std::optional<int64_t> barcodeOwner(sql::Executor &ex, const AppDatabase &db, const QString &code);
void _saveItemBarcodes(sql::Executor &ex, const AppDatabase &db, const ItemIdMap &map);
