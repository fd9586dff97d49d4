/*
 * Maps the items table onto Item and ItemsChanges through a single description built on first use.
 * The table constructor hands that description to its base, while the text, hash and change-set
 * conversions of the records delegate to it. A column therefore has to be registered in
 * description() before those operations can take account of it.
 */
#include "data/tables/items_table.h"

const sql::TableSpec<Item, ItemsChanges> &ItemsTable::description()
{
    // The immediately called lambda lets the spec be filled in step by step and still end up
    // const; being a function-local static, it is initialised once, even with concurrent first
    // callers.
    static const auto spec = [] {
        using R = Item;
        using C = ItemsChanges;
        sql::TableSpec<R, C> t("items", "Item", "ItemsChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        // Both bounds are declared here, so an empty name falls outside the range just as one of
        // 121 characters does.
        t.col(&R::name, &C::name, "name").lengthBetween(1, 120);
        t.col(&R::code, &C::code, "code");
        t.col(&R::description, &C::description, "description");
        t.col(&R::unit, &C::unit, "unit").defaultText("PCS");
        t.col(&R::hsnCode, &C::hsnCode, "hsn_code");
        t.col(&R::gstRate, &C::gstRate, "gst_rate").defaultReal(0.0);
        t.col(&R::salePrice, &C::salePrice, "sale_price").defaultReal(0.0);
        t.col(&R::salePriceInclusive, &C::salePriceInclusive, "sale_price_inclusive").defaultFlag(false);
        t.col(&R::purchasePrice, &C::purchasePrice, "purchase_price").defaultReal(0.0);
        t.col(&R::openingStock, &C::openingStock, "opening_stock").defaultReal(0.0);
        t.col(&R::minStock, &C::minStock, "min_stock");
        t.col(&R::mrp, &C::mrp, "mrp");
        t.col(&R::createdAt, &C::createdAt, "created_at").defaultNow();
        t.col(&R::altUnit, &C::altUnit, "alt_unit");
        t.col(&R::altUnitFactor, &C::altUnitFactor, "alt_unit_factor");
        t.col(&R::isService, &C::isService, "is_service").defaultFlag(false);
        t.col(&R::hasVariants, &C::hasVariants, "has_variants").defaultFlag(false);
        return t;
    }();
    return spec;
}

ItemsTable::ItemsTable(const void *database, std::string alias)
    : sql::Table<Item, ItemsChanges>(description(), database, std::move(alias))
{
}

std::string Item::toString() const { return ItemsTable::description().recordText(*this); }
size_t Item::hash() const { return ItemsTable::description().recordHash(*this); }
// No field is copied by hand here: the pairing of Item members with ItemsChanges members made in
// description() drives the conversion.
ItemsChanges Item::toChanges() const { return ItemsTable::description().toChanges(*this); }
std::string ItemsChanges::toString() const { return ItemsTable::description().changesText(*this); }
