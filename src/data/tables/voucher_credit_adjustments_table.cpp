/*
 * Describes voucher_credit_adjustments, which links a sale voucher to a return voucher with an
 * amount. Both ends refer to the same vouchers table. The description is created on demand and
 * shared by the table constructor and the record helpers.
 */
#include "data/tables/voucher_credit_adjustments_table.h"

using sql::OnDelete;

const sql::TableSpec<VoucherCreditAdjustment, VoucherCreditAdjustmentsChanges> &
VoucherCreditAdjustmentsTable::description()
{
    static const auto spec = [] {
        using R = VoucherCreditAdjustment;
        using C = VoucherCreditAdjustmentsChanges;
        sql::TableSpec<R, C> t("voucher_credit_adjustments", "VoucherCreditAdjustment",
                               "VoucherCreditAdjustmentsChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        // Either voucher going away removes the link, because both references cascade.
        t.col(&R::saleVoucherId, &C::saleVoucherId, "sale_voucher_id").refersTo("vouchers", OnDelete::cascade);
        t.col(&R::returnVoucherId, &C::returnVoucherId, "return_voucher_id").refersTo("vouchers", OnDelete::cascade);
        t.col(&R::amount, &C::amount, "amount");
        t.col(&R::createdAt, &C::createdAt, "created_at").defaultNow();
        // A sale voucher can have one adjustment at most, while a return voucher may serve
        // several: sales 7 and 8 can both point at return 3, but a second row for sale 7 would
        // break the key.
        t.addUniqueKey({"sale_voucher_id"});
        return t;
    }();
    return spec;
}

VoucherCreditAdjustmentsTable::VoucherCreditAdjustmentsTable(const void *database, std::string alias)
    : sql::Table<VoucherCreditAdjustment, VoucherCreditAdjustmentsChanges>(description(), database, std::move(alias))
{
}

std::string VoucherCreditAdjustment::toString() const
{
    return VoucherCreditAdjustmentsTable::description().recordText(*this);
}
size_t VoucherCreditAdjustment::hash() const { return VoucherCreditAdjustmentsTable::description().recordHash(*this); }
std::string VoucherCreditAdjustmentsChanges::toString() const
{
    return VoucherCreditAdjustmentsTable::description().changesText(*this);
}
