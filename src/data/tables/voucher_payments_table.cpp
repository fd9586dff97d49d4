/*
 * Describes voucher_payments, which splits payment of a voucher over accounts, one amount per row.
 * The table constructor and the record helpers read the same lazily built description.
 */
#include "data/tables/voucher_payments_table.h"

using sql::OnDelete;

const sql::TableSpec<VoucherPaymentLine, VoucherPaymentsChanges> &VoucherPaymentsTable::description()
{
    static const auto spec = [] {
        using R = VoucherPaymentLine;
        using C = VoucherPaymentsChanges;
        sql::TableSpec<R, C> t("voucher_payments", "VoucherPaymentLine", "VoucherPaymentsChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        // Payment rows are deleted with their voucher, while the account reference below names no
        // delete action. No unique key is declared, so one voucher may have several rows, even for
        // the same account.
        t.col(&R::voucherId, &C::voucherId, "voucher_id").refersTo("vouchers", OnDelete::cascade);
        t.col(&R::accountId, &C::accountId, "account_id").refersTo("accounts");
        t.col(&R::amount, &C::amount, "amount");
        // Rows written without a position all get 0, so this column alone does not settle the
        // order among them.
        t.col(&R::sortOrder, &C::sortOrder, "sort_order").defaultInt(0);
        return t;
    }();
    return spec;
}

VoucherPaymentsTable::VoucherPaymentsTable(const void *database, std::string alias)
    : sql::Table<VoucherPaymentLine, VoucherPaymentsChanges>(description(), database, std::move(alias))
{
}

std::string VoucherPaymentLine::toString() const { return VoucherPaymentsTable::description().recordText(*this); }
size_t VoucherPaymentLine::hash() const { return VoucherPaymentsTable::description().recordHash(*this); }
std::string VoucherPaymentsChanges::toString() const
{
    return VoucherPaymentsTable::description().changesText(*this);
}
