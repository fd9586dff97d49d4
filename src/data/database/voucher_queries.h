#pragma once

#include "core/accounting/posting.h"

#include <cstdint>
#include <optional>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// Whether a supply to the saved party crosses state lines, by the party's GSTIN and state code against the
// company's; no party id, or no such party, is intra-state.
bool _isInterState(AppDatabase &db, sql::Executor &ex, std::optional<int64_t> partyId);

// The split payment lines of a voucher in their order; empty when it was not paid by split payment.
std::vector<PaymentLine> voucherPaymentLinesFor(AppDatabase &db, sql::Executor &ex, int64_t voucherId);
