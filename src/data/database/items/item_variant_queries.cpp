/*
 * Checks goods lines against the size-and-colour rule, and reads and writes an item's colour list,
 * size list and variants. Each operation is written against an sql::Executor, so that services can
 * combine it with other work; the QFuture overloads hand that form to db.run with copies of the
 * arguments. Setting an opening stock goes through the find-or-create step, so both agree on which
 * row a colour and size mean. The two list setters share one name check, which has to finish
 * before they open their transaction.
 */
#include "data/database/items/item_variant_queries_worker.h"

#include "core/format/format.h"
#include "core/vouchers/line_rules.h"
#include "data/database/store/app_database.h"

#include <unordered_map>

namespace {

// The names to write with their sort order, or ItemOptionListError before anything is written.
std::vector<std::pair<QString, int64_t>> _checkedNames(const QStringList &names, const QString &what, qsizetype max)
{
    std::vector<std::pair<QString, int64_t>> rows;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = names.at(i).trimmed();
        if (name.isEmpty())
            continue;
        // The length is taken after trimming, in QString's UTF-16 units, so a character outside
        // the basic plane counts as two. With a limit of 30, a name of 30 passes and one of 31
        // throws. The name is the last arg() filled in, so a "%1" typed inside it is left as
        // typed.
        if (name.size() > max)
            throw ItemOptionListError(
                (what + QStringLiteral(": %1 characters at most (\"%2\")").arg(max).arg(name)).toStdString());
        // The order is the position in the list as given, not the count of names kept: "S", blank,
        // "L" gives S 0 and L 2, which still sorts as typed.
        rows.emplace_back(name, static_cast<int64_t>(i));
    }
    return rows;
}

const char *const kItemForVariants = "SELECT \"name\", \"has_variants\" FROM \"items\" WHERE \"id\" = ?";
const char *const kVariantOwner = "SELECT \"item_id\" FROM \"item_variants\" WHERE \"id\" = ?";

} // namespace

void requireFittingVariants(sql::Executor &ex, const AppDatabase &, const std::vector<LineVariant> &lines)
{
    // What the rule needs to know of an item: its name for the message, and whether it is sold by
    // size and colour.
    struct ItemRule
    {
        QString name;
        bool hasVariants = false;
    };
    // Both maps live for one call and also remember misses: an empty optional means the row was
    // looked for and not found, so a repeated id is not queried again.
    std::unordered_map<int64_t, std::optional<ItemRule>> items;
    std::unordered_map<int64_t, std::optional<int64_t>> owners;
    for (const LineVariant &line : lines) {
        auto item = items.find(line.itemId);
        if (item == items.end()) {
            std::optional<ItemRule> rule;
            if (const auto row = ex.selectOne(kItemForVariants, {line.itemId}))
                rule = ItemRule{row->textValue("name"), row->intValue("has_variants") != 0};
            item = items.emplace(line.itemId, rule).first;
        }
        if (!item->second)
            continue;
        const ItemRule &rule = *item->second;
        // A line without a variant is right for a plain item and refused for one sold by size and
        // colour.
        if (!line.variantId) {
            if (rule.hasVariants)
                throw VariantChoiceError(chooseVariantText(rule.name).toStdString());
            continue;
        }
        auto owner = owners.find(*line.variantId);
        if (owner == owners.end()) {
            // The scalar holds an int64_t only when the variant has a row with an owner; otherwise
            // an empty owner is stored.
            const sql::SqlValue value = ex.scalar(kVariantOwner, {*line.variantId});
            const auto *id = std::get_if<int64_t>(&value);
            owner = owners.emplace(*line.variantId, id ? std::optional<int64_t>(*id) : std::nullopt).first;
        }
        // An empty owner never equals an item id, so a variant that does not exist is refused like
        // a foreign one. For example, a line of item 5 naming a variant of item 7 throws. A plain
        // item may name no variant at all, not even one stored under its own id.
        if (!rule.hasVariants || owner->second != line.itemId)
            throw VariantChoiceError(foreignVariantText(rule.name).toStdString());
    }
}

std::vector<ItemVariant> itemVariantsFor(sql::Executor &ex, const AppDatabase &db, int64_t itemId)
{
    return db.itemVariants().select(ex, "WHERE \"item_id\" = ?", {itemId});
}

std::vector<ItemSize> itemSizesFor(sql::Executor &ex, const AppDatabase &db, int64_t itemId)
{
    // The id settles rows that share a sort order, so the list reads in the same order each time.
    return db.itemSizes().select(ex, "WHERE \"item_id\" = ? ORDER BY \"sort_order\", \"id\"", {itemId});
}

std::vector<ItemColour> itemColorsFor(sql::Executor &ex, const AppDatabase &db, int64_t itemId)
{
    return db.itemColors().select(ex, "WHERE \"item_id\" = ? ORDER BY \"sort_order\", \"id\"", {itemId});
}

int64_t findOrCreateItemVariant(sql::Executor &ex, const AppDatabase &db, int64_t itemId,
                                const std::optional<QString> &colour, const std::optional<QString> &size)
{
    // Trimmed before both the search and the insert, so " Red " finds the row stored as "Red", and
    // a blank is searched for and stored as none.
    const auto c = trimmedOrNone(colour);
    const auto s = trimmedOrNone(size);
    auto toSql = [](const std::optional<QString> &v) -> sql::SqlValue {
        return v ? sql::SqlValue(*v) : sql::SqlValue();
    };
    return sql::transaction(ex, [&] {
        // IS compares NULL with NULL as equal and text exactly, with case.
        const auto found = ex.scalar("SELECT \"id\" FROM \"item_variants\" WHERE \"item_id\" = ? AND \"color\" IS ? "
                                     "AND \"size\" IS ? ORDER BY \"id\" LIMIT 1",
                                     {itemId, toSql(c), toSql(s)});
        // Should several rows match, the lowest id wins, so repeated calls keep giving the same
        // variant.
        if (const auto *id = std::get_if<int64_t>(&found))
            return *id;
        auto row = ItemVariantsChanges::insert(itemId);
        row.color = c;
        row.size = s;
        return db.itemVariants().insert(ex, row);
    });
}

void setItemVariantOpeningStock(sql::Executor &ex, const AppDatabase &db, int64_t itemId,
                                const std::optional<QString> &colour, const std::optional<QString> &size,
                                double quantity)
{
    // Finding or making the variant and setting its quantity succeed or fail together, so a failed
    // update leaves no new variant behind. The quantity replaces the stored one: 5 and then 3
    // leaves 3.
    sql::transaction(ex, [&] {
        const int64_t id = findOrCreateItemVariant(ex, db, itemId, colour, size);
        ItemVariantsChanges changes;
        changes.openingStock = quantity;
        db.itemVariants().updateById(ex, changes, id);
    });
}

void setItemSizes(sql::Executor &ex, const AppDatabase &db, int64_t itemId, const QStringList &names)
{
    // Checked outside the transaction, so a name that is too long throws before the delete below
    // has run.
    const auto rows = _checkedNames(names, QStringLiteral("Size"), 30);
    sql::transaction(ex, [&] {
        // The whole list goes first and is then written again. An empty list, or one of blanks
        // alone, therefore clears the item's sizes.
        db.itemSizes().deleteWhere(ex, "\"item_id\" = ?", {itemId});
        for (const auto &[name, order] : rows) {
            ItemSizesChanges row = ItemSizesChanges::insert(itemId, name);
            row.sortOrder = order;
            db.itemSizes().insert(ex, row);
        }
    });
}

void setItemColors(sql::Executor &ex, const AppDatabase &db, int64_t itemId, const QStringList &names)
{
    // Works as setItemSizes does, with the longer limit of 60 for a colour.
    const auto rows = _checkedNames(names, QStringLiteral("Colour"), 60);
    sql::transaction(ex, [&] {
        db.itemColors().deleteWhere(ex, "\"item_id\" = ?", {itemId});
        for (const auto &[name, order] : rows) {
            ItemColorsChanges row = ItemColorsChanges::insert(itemId, name);
            row.sortOrder = order;
            db.itemColors().insert(ex, row);
        }
    });
}

QFuture<std::vector<ItemVariant>> itemVariantsFor(AppDatabase &db, int64_t itemId)
{
    // The database is captured by reference, here and in the forms below, so it must outlive the
    // job; the item id is copied.
    return db.run([&db, itemId](sql::Executor &ex) { return itemVariantsFor(ex, db, itemId); });
}

QFuture<std::vector<ItemSize>> itemSizesFor(AppDatabase &db, int64_t itemId)
{
    return db.run([&db, itemId](sql::Executor &ex) { return itemSizesFor(ex, db, itemId); });
}

QFuture<std::vector<ItemColour>> itemColorsFor(AppDatabase &db, int64_t itemId)
{
    return db.run([&db, itemId](sql::Executor &ex) { return itemColorsFor(ex, db, itemId); });
}

ItemVariantLists itemVariantLists(sql::Executor &ex, const AppDatabase &db, int64_t itemId)
{
    return {itemColorsFor(ex, db, itemId), itemSizesFor(ex, db, itemId), itemVariantsFor(ex, db, itemId)};
}

QFuture<ItemVariantLists> itemVariantLists(AppDatabase &db, int64_t itemId)
{
    // All three reads run in one job, so the caller waits for one future instead of three.
    return db.run([&db, itemId](sql::Executor &ex) { return itemVariantLists(ex, db, itemId); });
}

QFuture<int64_t> findOrCreateItemVariant(AppDatabase &db, int64_t itemId, const std::optional<QString> &colour,
                                         const std::optional<QString> &size)
{
    // The texts are captured by value, because the job may run after the caller's own strings are
    // gone.
    return db.run(
        [&db, itemId, colour, size](sql::Executor &ex) { return findOrCreateItemVariant(ex, db, itemId, colour, size); });
}

QFuture<void> setItemVariantOpeningStock(AppDatabase &db, int64_t itemId, const std::optional<QString> &colour,
                                         const std::optional<QString> &size, double quantity)
{
    return db.run([&db, itemId, colour, size, quantity](sql::Executor &ex) {
        setItemVariantOpeningStock(ex, db, itemId, colour, size, quantity);
    });
}

QFuture<void> setItemSizes(AppDatabase &db, int64_t itemId, const QStringList &names)
{
    return db.run([&db, itemId, names](sql::Executor &ex) { setItemSizes(ex, db, itemId, names); });
}

QFuture<void> setItemColors(AppDatabase &db, int64_t itemId, const QStringList &names)
{
    return db.run([&db, itemId, names](sql::Executor &ex) { setItemColors(ex, db, itemId, names); });
}
