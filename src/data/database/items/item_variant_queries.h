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

// An item's colours, sizes and variants as the three reads above give them, read in one go.
struct ItemVariantLists
{
    std::vector<ItemColour> colours;
    std::vector<ItemSize> sizes;
    std::vector<ItemVariant> variants;
};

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
