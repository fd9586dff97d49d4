#include "data/tables/voucher_payments_table.h"

using sql::OnDelete;

const sql::TableSpec<VoucherPaymentLine, VoucherPaymentsCompanion> &VoucherPaymentsTable::description()
{
    static const auto spec = [] {
        using R = VoucherPaymentLine;
        using C = VoucherPaymentsCompanion;
        sql::TableSpec<R, C> t("voucher_payments", "VoucherPaymentLine", "VoucherPaymentsCompanion");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        t.col(&R::voucherId, &C::voucherId, "voucher_id").refersTo("vouchers", OnDelete::cascade);
        t.col(&R::accountId, &C::accountId, "account_id").refersTo("accounts");
        t.col(&R::amount, &C::amount, "amount");
        t.col(&R::sortOrder, &C::sortOrder, "sort_order").defaultInt(0);
        return t;
    }();
    return spec;
}

VoucherPaymentsTable::VoucherPaymentsTable(const void *database, std::string alias)
    : sql::Table<VoucherPaymentLine, VoucherPaymentsCompanion>(description(), database, std::move(alias))
{
}

std::string VoucherPaymentLine::toString() const { return VoucherPaymentsTable::description().recordText(*this); }
size_t VoucherPaymentLine::hash() const { return VoucherPaymentsTable::description().recordHash(*this); }
std::string VoucherPaymentsCompanion::toString() const
{
    return VoucherPaymentsTable::description().companionText(*this);
}
