#pragma once

#include "core/accounting/posting.h"

#include <QFuture>

#include <cstdint>
#include <vector>

class AppDatabase;

// Posting: turning the stored vouchers into their journal entries. It sits under the voucher writes, which post
// what they save, and over the journal writer (data/database/accounting), which it writes through.

// The rebuild run on the database's worker, for screens.
[[nodiscard]] QFuture<void> rebuildLedger(AppDatabase &db);
// The voucher's split payment lines on the database's worker, for screens.
[[nodiscard]] QFuture<std::vector<PaymentLine>> voucherPaymentLinesFor(AppDatabase &db, int64_t voucherId);
