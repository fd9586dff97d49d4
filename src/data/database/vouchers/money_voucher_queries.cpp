/*
 * Stores vouchers that carry one amount and no lines, reads them back with their party and
 * account, and lists the accounts such vouchers may name. Saving takes the number, inserts the row
 * and posts it inside one transaction, so the three succeed or fail together. The account lists
 * are read first and then filtered in memory by account id or system key. The future forms at the
 * end run the same functions through db.run.
 */
#include "data/database/vouchers/money_voucher_queries_worker.h"

#include "data/database/accounting/account_queries_worker.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/numbering_queries_worker.h"
#include "data/sql/executor.h"

#include <set>

SavedMoneyVoucher saveMoneyVoucher(sql::Executor &ex, AppDatabase &db, const VouchersChanges &row)
{
    return sql::transaction(ex, [&] {
        // The number goes into a copy, so the caller's row stays without one and a retry after a
        // failure takes a fresh number.
        VouchersChanges numbered = row;
        // Taken inside the transaction that inserts the row. Reading it earlier would let another
        // save take the same number in between.
        const int64_t number = nextVoucherNumber(ex, db, row.type.value());
        numbered.number = number;
        const int64_t id = db.vouchers().insert(ex, numbered);
        // Posted inside the same transaction: a saved voucher is never outside the ledger, and a failed
        // posting leaves nothing behind for a second press of Save to duplicate.
        postVoucher(ex, db, id);
        return SavedMoneyVoucher{id, number};
    });
}

std::vector<Account> paymentLedgerAccounts(sql::Executor &ex, const AppDatabase &db)
{
    // The money accounts are collected by id first, so the filter below follows whatever
    // moneyAccounts returns instead of repeating its rule.
    std::set<int64_t> money;
    for (const Account &a : moneyAccounts(ex, db))
        money.insert(a.id);
    std::vector<Account> accounts = db.accounts().select(ex, "WHERE \"active\" = 1 ORDER BY \"name\", \"id\"");
    std::erase_if(accounts, [&](const Account &a) {
        // Debtors and creditors are recognised by system key, not by name, so renaming either
        // account does not bring it back into the list.
        return money.count(a.id) || a.systemKey == QStringLiteral("debtors") ||
               a.systemKey == QStringLiteral("creditors");
    });
    return accounts;
}

std::vector<Account> expenseHeads(sql::Executor &ex, const AppDatabase &db, bool income)
{
    std::vector<Account> heads = accountsOfType(ex, db, income ? AccountType::income : AccountType::expense);
    // Trading accounts and the return accounts belong to invoices and returns, never to an expense or income
    // entry: a purchase return booked as an expense would count as spending.
    std::erase_if(heads, [](const Account &a) {
        // Matching by key leaves accounts without one of these keys in the list. A new system
        // account that belongs to invoices has to be added here, or it will be offered as a head.
        return a.systemKey == QStringLiteral("purchases") || a.systemKey == QStringLiteral("sales") ||
               a.systemKey == QStringLiteral("round_off") || a.systemKey == QStringLiteral("purchase_return") ||
               a.systemKey == QStringLiteral("sales_return");
    });
    return heads;
}

std::optional<SavedMoneyVoucherRows> loadMoneyVoucher(sql::Executor &ex, const AppDatabase &db, int64_t voucherId)
{
    const std::optional<Voucher> voucher = db.vouchers().byId(ex, voucherId);
    if (!voucher)
        return std::nullopt;
    SavedMoneyVoucherRows rows{*voucher};
    // A party or account id whose row is gone leaves the field empty, and the voucher is still
    // returned.
    if (voucher->partyId)
        rows.party = db.parties().byId(ex, *voucher->partyId);
    if (voucher->accountId)
        rows.account = accountById(ex, db, *voucher->accountId);
    return rows;
}

QFuture<SavedMoneyVoucher> saveMoneyVoucher(AppDatabase &db, const VouchersChanges &row)
{
    // The row is copied into the call, so the form may change or drop its own while the save
    // waits.
    return db.run([&db, row](sql::Executor &ex) { return saveMoneyVoucher(ex, db, row); });
}

QFuture<std::vector<Account>> paymentLedgerAccounts(AppDatabase &db)
{
    return db.run([&db](sql::Executor &ex) { return paymentLedgerAccounts(ex, db); });
}

QFuture<std::vector<Account>> expenseHeads(AppDatabase &db, bool income)
{
    return db.run([&db, income](sql::Executor &ex) { return expenseHeads(ex, db, income); });
}

QFuture<std::optional<SavedMoneyVoucherRows>> loadMoneyVoucher(AppDatabase &db, int64_t voucherId)
{
    return db.run([&db, voucherId](sql::Executor &ex) { return loadMoneyVoucher(ex, db, voucherId); });
}
