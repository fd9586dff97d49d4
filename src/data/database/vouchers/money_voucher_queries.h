#pragma once

#include "data/tables/accounts_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"

#include <QFuture>

#include <cstdint>
#include <optional>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// The reads and the one write of the payment, expense and other-income forms: vouchers without lines that
// book one amount against a party, a ledger account or a head.

// A saved money voucher: its id and the number it was given.
struct SavedMoneyVoucher
{
    int64_t id = 0;
    int64_t number = 0;
    bool operator==(const SavedMoneyVoucher &) const = default;
};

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

// A saved money voucher as a form reopens it: the row, its party (none when it has none or it is gone) and
// the account it names (none when it names none or it is gone).
struct SavedMoneyVoucherRows
{
    Voucher voucher;
    std::optional<Party> party{};
    std::optional<Account> account{};
};
std::optional<SavedMoneyVoucherRows> loadMoneyVoucher(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);

// The same on the database's worker, for screens.
[[nodiscard]] QFuture<SavedMoneyVoucher> saveMoneyVoucher(AppDatabase &db, const VouchersChanges &row);
[[nodiscard]] QFuture<std::vector<Account>> paymentLedgerAccounts(AppDatabase &db);
[[nodiscard]] QFuture<std::vector<Account>> expenseHeads(AppDatabase &db, bool income);
[[nodiscard]] QFuture<std::optional<SavedMoneyVoucherRows>> loadMoneyVoucher(AppDatabase &db, int64_t voucherId);
