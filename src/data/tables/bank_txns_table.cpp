/*
 * Maps the bank_txns table to BankTxn, a statement line on its way from import to voucher. A line
 * belongs to its import and may point to a party, an account head and a voucher. The two owners
 * act differently on delete, which is the point to keep in mind when changing the references
 * below.
 */
#include "data/tables/bank_txns_table.h"

using sql::OnDelete;

const sql::TableSpec<BankTxn, BankTxnsChanges> &BankTxnsTable::description()
{
    static const auto spec = [] {
        using R = BankTxn;
        using C = BankTxnsChanges;
        sql::TableSpec<R, C> t("bank_txns", "BankTxn", "BankTxnsChanges");
        t.col(&R::id, &C::id, "id").autoIncrementKey();
        // Lines go with their import: deleting the bank_imports row deletes them.
        t.col(&R::importId, &C::importId, "import_id").refersTo("bank_imports", OnDelete::cascade);
        t.col(&R::accountId, &C::accountId, "account_id").refersTo("accounts");
        t.col(&R::date, &C::date, "date");
        t.col(&R::narration, &C::narration, "narration").defaultText("");
        t.col(&R::reference, &C::reference, "reference").defaultText("");
        t.col(&R::amount, &C::amount, "amount");
        t.col(&R::balance, &C::balance, "balance");
        t.col(&R::status, &C::status, "status").defaultText("pending");
        t.col(&R::partyId, &C::partyId, "party_id").refersTo("parties");
        t.col(&R::accountHeadId, &C::accountHeadId, "account_head_id").refersTo("accounts");
        // Deleting the voucher keeps the line and only clears voucher_id, since the bank's record
        // stands without it. The key changes no other column, so status keeps the value it had.
        t.col(&R::voucherId, &C::voucherId, "voucher_id").refersTo("vouchers", OnDelete::setNull);
        t.col(&R::fingerprint, &C::fingerprint, "fingerprint");
        t.col(&R::createdAt, &C::createdAt, "created_at").defaultNow();
        return t;
    }();
    return spec;
}

BankTxnsTable::BankTxnsTable(const void *database, std::string alias)
    : sql::Table<BankTxn, BankTxnsChanges>(description(), database, std::move(alias))
{
}

std::string BankTxn::toString() const { return BankTxnsTable::description().recordText(*this); }
size_t BankTxn::hash() const { return BankTxnsTable::description().recordHash(*this); }
std::string BankTxnsChanges::toString() const { return BankTxnsTable::description().changesText(*this); }
