#pragma once

#include "data/tables/item_colors_table.h"
#include "data/tables/item_sizes_table.h"
#include "data/tables/item_variants_table.h"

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

// An item's colours and sizes (its lists, in order) and its variants, one per colour and size combination
// with its own opening stock. A variant's colour or size is stored as none when blank, never as empty text.

// A size or colour list refused before anything changed; the message names the rule ("Size: 30 characters at
// most").
class ItemOptionListError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// A goods line refused for its size and colour; what() is the sentence the forms show ("Choose a size and colour
// for T-shirt").
class VariantChoiceError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// One goods line's item and the variant it names (none for a line without one).
struct LineVariant
{
    int64_t itemId = 0;
    std::optional<int64_t> variantId{};
};

// Throws VariantChoiceError for the first line that breaks the size-and-colour rule (core/vouchers/line_rules.h):
// a line of an item sold by size and colour without a variant, or a variant that is not one of the line's
// item's. Reads each item and variant once; an item that no longer exists is left to the caller's own checks.
void requireFittingVariants(sql::Executor &ex, const AppDatabase &db, const std::vector<LineVariant> &lines);

// All variants of the item, in no stated order.
std::vector<ItemVariant> itemVariantsFor(sql::Executor &ex, const AppDatabase &db, int64_t itemId);
// The item's sizes (colours) by sort order, then id.
std::vector<ItemSize> itemSizesFor(sql::Executor &ex, const AppDatabase &db, int64_t itemId);
std::vector<ItemColour> itemColorsFor(sql::Executor &ex, const AppDatabase &db, int64_t itemId);

// An item's colours, sizes and variants as the three reads above give them, read in one go.
struct ItemVariantLists
{
    std::vector<ItemColour> colours;
    std::vector<ItemSize> sizes;
    std::vector<ItemVariant> variants;
};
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

[[nodiscard]] QFuture<std::vector<ItemVariant>> itemVariantsFor(AppDatabase &db, int64_t itemId);
[[nodiscard]] QFuture<std::vector<ItemSize>> itemSizesFor(AppDatabase &db, int64_t itemId);
[[nodiscard]] QFuture<std::vector<ItemColour>> itemColorsFor(AppDatabase &db, int64_t itemId);
[[nodiscard]] QFuture<ItemVariantLists> itemVariantLists(AppDatabase &db, int64_t itemId);
[[nodiscard]] QFuture<int64_t> findOrCreateItemVariant(AppDatabase &db, int64_t itemId,
                                                       const std::optional<QString> &colour,
                                                       const std::optional<QString> &size);
[[nodiscard]] QFuture<void> setItemVariantOpeningStock(AppDatabase &db, int64_t itemId,
                                                       const std::optional<QString> &colour,
                                                       const std::optional<QString> &size, double quantity);
[[nodiscard]] QFuture<void> setItemSizes(AppDatabase &db, int64_t itemId, const QStringList &names);
[[nodiscard]] QFuture<void> setItemColors(AppDatabase &db, int64_t itemId, const QStringList &names);
