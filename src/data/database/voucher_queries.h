#pragma once

#include "core/accounting/posting.h"

#include <cstdint>
#include <optional>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// The split payment lines of a voucher in their order; empty when it was not paid by split payment.
std::vector<PaymentLine> voucherPaymentLinesFor(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);
