#pragma once

#include "data/database/vouchers/money_voucher_queries.h"

#include "data/tables/accounts_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"

// The executor forms of money_voucher_queries.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

// Writes a new voucher in one transaction: the next number of its type (the highest of the type plus one,
// cancelled ones counted, 1 for the first; no yearly restart) is taken under the write lock, the row is
// inserted with that number, and the voucher is posted. `row` carries every column but the number. Nothing
// is written when any step fails, so two windows never give one number twice.
SavedMoneyVoucher saveMoneyVoucher(sql::Executor &ex, AppDatabase &db, const VouchersChanges &row);

// The ledger accounts a payment may name in place of a party: the active accounts by name, without the money
// accounts and without the debtors and creditors accounts.
std::vector<Account> paymentLedgerAccounts(sql::Executor &ex, const AppDatabase &db);

// The heads of the expense form (expense accounts) or the income form (income accounts): the active accounts
// of that type by code, without the purchases, sales and round-off system accounts.
std::vector<Account> expenseHeads(sql::Executor &ex, const AppDatabase &db, bool income);

std::optional<SavedMoneyVoucherRows> loadMoneyVoucher(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);
