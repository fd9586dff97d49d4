#pragma once

#include "data/database/items/item_queries.h"

#include "data/tables/items_table.h"

// The executor forms of item_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// Deletes an item that no voucher line names, in one transaction with the clearing of its group and barcode
// entries. Every line counts, of any voucher type or status, so a refused delete (its sentence is returned)
// changes nothing; "That item no longer exists" when there is no such item. The item's colours, sizes and
// variants go with it. A recipe, production or job-work row that names the item makes the database refuse the
// delete: the sql::SqlError is thrown and nothing changes, the map entries included.
std::optional<QString> deleteItem(sql::Executor &ex, const AppDatabase &db, int64_t itemId);

// Saves the item in one transaction: the barcode check, the row (inserted, or updated by id), its group, its
// barcode, then its colours, sizes and variant openings, and reads the row back. A failure anywhere (a name
// or a size the table refuses, another window holding the books) writes nothing at all. Throws
// NoSuchItemError when the item being edited no longer exists.
ItemSaveResult saveItem(sql::Executor &ex, const AppDatabase &db, const ItemSaveRequest &request);

// Reads one item; none when no item has the id.
std::optional<Item> itemById(sql::Executor &ex, const AppDatabase &db, int64_t itemId);

// Every item sold by size and colour other than `except`, by name.
std::vector<Item> variantItems(sql::Executor &ex, const AppDatabase &db, std::optional<int64_t> except);
