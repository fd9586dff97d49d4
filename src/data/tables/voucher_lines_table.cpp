/*
 * Describes voucher_lines, the item rows of a voucher with their price, discount, tax and unit
 * columns. One description, built on first use, supplies the mapping to the table constructor and
 * to the text and hash helpers. No amounts are worked out here: taxable values, taxes and totals
 * are plain stored columns that the writer must supply.
 */
#include "data/tables/voucher_lines_table.h"

using sql::OnDelete;

const sql::TableSpec<VoucherLine, VoucherLinesChanges> &VoucherLinesTable::description()
{
    static const auto spec = [] {
        using R = VoucherLine;
        using C = VoucherLinesChanges;
        sql::TableSpec<R, C> t("voucher_lines", "VoucherLine", "VoucherLinesChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        // Deleting a voucher takes its lines along; the item and variant references lack a
        // cascade.
        t.col(&R::voucherId, &C::voucherId, "voucher_id").refersTo("vouchers", OnDelete::cascade);
        t.col(&R::itemId, &C::itemId, "item_id").refersTo("items");
        t.col(&R::description, &C::description, "description");
        t.col(&R::qty, &C::qty, "qty");
        t.col(&R::rate, &C::rate, "rate");
        t.col(&R::discountPct, &C::discountPct, "discount_pct").defaultReal(0.0);
        t.col(&R::gstRate, &C::gstRate, "gst_rate").defaultReal(0.0);
        // Neither taxable_value nor line_total has a default, unlike the tax columns, which fall
        // back to 0.0 when a tax does not apply.
        t.col(&R::taxableValue, &C::taxableValue, "taxable_value");
        t.col(&R::cgst, &C::cgst, "cgst").defaultReal(0.0);
        t.col(&R::sgst, &C::sgst, "sgst").defaultReal(0.0);
        t.col(&R::igst, &C::igst, "igst").defaultReal(0.0);
        t.col(&R::lineTotal, &C::lineTotal, "line_total");
        // The unit code, its factor and the base quantity are stored on the line itself, and the
        // code is not declared as a reference to units.
        t.col(&R::unitCode, &C::unitCode, "unit_code");
        t.col(&R::unitFactor, &C::unitFactor, "unit_factor");
        t.col(&R::baseQty, &C::baseQty, "base_qty");
        t.col(&R::itemVariantId, &C::itemVariantId, "item_variant_id").refersTo("item_variants");
        return t;
    }();
    return spec;
}

VoucherLinesTable::VoucherLinesTable(const void *database, std::string alias)
    : sql::Table<VoucherLine, VoucherLinesChanges>(description(), database, std::move(alias))
{
}

std::string VoucherLine::toString() const { return VoucherLinesTable::description().recordText(*this); }
size_t VoucherLine::hash() const { return VoucherLinesTable::description().recordHash(*this); }
std::string VoucherLinesChanges::toString() const { return VoucherLinesTable::description().changesText(*this); }
