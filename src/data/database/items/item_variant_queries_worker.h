#pragma once

#include "data/database/items/item_variant_queries.h"

#include "data/tables/item_colors_table.h"
#include "data/tables/item_sizes_table.h"
#include "data/tables/item_variants_table.h"

// The executor forms of item_variant_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// Throws VariantChoiceError for the first line that breaks the size-and-colour rule (core/vouchers/line_rules.h):
// a line of an item sold by size and colour without a variant, or a variant that is not one of the line's
// item's. Reads each item and variant once; an item that no longer exists is left to the caller's own checks.
void requireFittingVariants(sql::Executor &ex, const AppDatabase &db, const std::vector<LineVariant> &lines);

// All variants of the item, in no stated order.
std::vector<ItemVariant> itemVariantsFor(sql::Executor &ex, const AppDatabase &db, int64_t itemId);
// The item's sizes (colours) by sort order, then id.
std::vector<ItemSize> itemSizesFor(sql::Executor &ex, const AppDatabase &db, int64_t itemId);
std::vector<ItemColour> itemColorsFor(sql::Executor &ex, const AppDatabase &db, int64_t itemId);

ItemVariantLists itemVariantLists(sql::Executor &ex, const AppDatabase &db, int64_t itemId);

// The id of the item's variant with exactly this colour and size (trimmed; blank is none; letter case counts),
// made with opening stock 0 when missing. The table's unique key does not see two rows whose colour or size is
// NULL as equal, so the search here is what keeps one variant per combination.
int64_t findOrCreateItemVariant(sql::Executor &ex, const AppDatabase &db, int64_t itemId,
                                const std::optional<QString> &colour, const std::optional<QString> &size);
// Sets (replaces) the opening stock of the variant, found or made as above.
void setItemVariantOpeningStock(sql::Executor &ex, const AppDatabase &db, int64_t itemId,
                                const std::optional<QString> &colour, const std::optional<QString> &size,
                                double quantity);

// Replaces the item's size (colour) list in one transaction: each name trimmed, blanks skipped, the rest
// written with their position in `names` as sort order (so a blank leaves a gap) and not de-duplicated. Every
// name is checked first (sizes 1 to 30 characters, colours 1 to 60): one that is too long throws
// ItemOptionListError and the old list stays whole. Variants are not touched.
void setItemSizes(sql::Executor &ex, const AppDatabase &db, int64_t itemId, const QStringList &names);
void setItemColors(sql::Executor &ex, const AppDatabase &db, int64_t itemId, const QStringList &names);
