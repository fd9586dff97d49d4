#pragma once

#include "core/accounting/records.h"
#include "core/parties/records.h"
#include "core/vouchers/records.h"

#include <QFuture>

#include <cstdint>
#include <optional>
#include <vector>

class AppDatabase;

// The reads and the one write of the payment, expense and other-income forms: vouchers without lines that
// book one amount against a party, a ledger account or a head.

// A saved money voucher: its id and the number it was given.
struct SavedMoneyVoucher
{
    int64_t id = 0;
    int64_t number = 0;
    bool operator==(const SavedMoneyVoucher &) const = default;
};

// A saved money voucher as a form reopens it: the row, its party (none when it has none or it is gone) and
// the account it names (none when it names none or it is gone).
struct SavedMoneyVoucherRows
{
    Voucher voucher;
    std::optional<Party> party{};
    std::optional<Account> account{};
};

// The operations on the database's worker, for screens (each described with its executor form in
// money_voucher_queries_worker.h).
[[nodiscard]] QFuture<SavedMoneyVoucher> saveMoneyVoucher(AppDatabase &db, const VouchersChanges &row);
[[nodiscard]] QFuture<std::vector<Account>> paymentLedgerAccounts(AppDatabase &db);
[[nodiscard]] QFuture<std::vector<Account>> expenseHeads(AppDatabase &db, bool income);
[[nodiscard]] QFuture<std::optional<SavedMoneyVoucherRows>> loadMoneyVoucher(AppDatabase &db, int64_t voucherId);
