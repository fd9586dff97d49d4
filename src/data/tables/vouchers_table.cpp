/*
 * Describes the vouchers table, the parent that lines, payments, credit adjustments, production
 * lines and journal entries refer to with cascading deletes. Its description is built on first use
 * and serves the table constructor as well as record and change-set text. Money columns are stored
 * as given, with no calculation in this mapping. References out of the table either set null on
 * delete or name no action, so deleting a referenced row never cascades into vouchers from here.
 */
#include "data/tables/vouchers_table.h"

using sql::OnDelete;

const sql::TableSpec<Voucher, VouchersChanges> &VouchersTable::description()
{
    static const auto spec = [] {
        using R = Voucher;
        using C = VouchersChanges;
        sql::TableSpec<R, C> t("vouchers", "Voucher", "VouchersChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        t.col(&R::type, &C::type, "type");
        t.col(&R::number, &C::number, "number");
        t.col(&R::docNo, &C::docNo, "doc_no");
        t.col(&R::partyId, &C::partyId, "party_id").refersTo("parties");
        t.col(&R::date, &C::date, "date");
        t.col(&R::subtotal, &C::subtotal, "subtotal").defaultReal(0.0);
        t.col(&R::discount, &C::discount, "discount").defaultReal(0.0);
        t.col(&R::discountType, &C::discountType, "discount_type");
        t.col(&R::discountValue, &C::discountValue, "discount_value").defaultReal(0.0);
        t.col(&R::taxAmount, &C::taxAmount, "tax_amount").defaultReal(0.0);
        t.col(&R::roundOff, &C::roundOff, "round_off").defaultReal(0.0);
        // The total has no default although its component amounts do, so leaving out a discount or
        // round-off is fine but the total has to be considered by the writer.
        t.col(&R::total, &C::total, "total");
        t.col(&R::amountPaid, &C::amountPaid, "amount_paid").defaultReal(0.0);
        t.col(&R::notes, &C::notes, "notes");
        t.col(&R::createdAt, &C::createdAt, "created_at").defaultNow();
        t.col(&R::createdBy, &C::createdBy, "created_by").refersTo("users");
        // Two separate references into accounts: account_id and payment_account_id are independent
        // columns and may name different accounts.
        t.col(&R::accountId, &C::accountId, "account_id").refersTo("accounts");
        t.col(&R::paymentAccountId, &C::paymentAccountId, "payment_account_id").refersTo("accounts");
        t.col(&R::supplierInvoiceNo, &C::supplierInvoiceNo, "supplier_invoice_no");
        t.col(&R::supplierInvoiceDate, &C::supplierInvoiceDate, "supplier_invoice_date");
        // New rows start as "active"; the cancellation time, user and reason below are separate
        // columns that a status change does not fill by itself.
        t.col(&R::status, &C::status, "status").defaultText("active");
        t.col(&R::cancelledAt, &C::cancelledAt, "cancelled_at");
        t.col(&R::cancelledBy, &C::cancelledBy, "cancelled_by").refersTo("users");
        t.col(&R::cancelReason, &C::cancelReason, "cancel_reason");
        t.col(&R::labourCost, &C::labourCost, "labour_cost").defaultReal(0.0);
        t.col(&R::overheadCost, &C::overheadCost, "overhead_cost").defaultReal(0.0);
        // Set null keeps the voucher when its bill of materials is deleted and merely clears the
        // link.
        t.col(&R::bomId, &C::bomId, "bom_id").refersTo("bill_of_materials", OnDelete::setNull);
        // A voucher can point at another row of this same table. Deleting voucher 12 leaves a
        // voucher derived from it in place, with source_voucher_id cleared, whereas the lines of
        // voucher 12 are removed.
        t.col(&R::sourceVoucherId, &C::sourceVoucherId, "source_voucher_id").refersTo("vouchers", OnDelete::setNull);
        return t;
    }();
    return spec;
}

VouchersTable::VouchersTable(const void *database, std::string alias)
    : sql::Table<Voucher, VouchersChanges>(description(), database, std::move(alias))
{
}

std::string Voucher::toString() const { return VouchersTable::description().recordText(*this); }
size_t Voucher::hash() const { return VouchersTable::description().recordHash(*this); }
std::string VouchersChanges::toString() const { return VouchersTable::description().changesText(*this); }
