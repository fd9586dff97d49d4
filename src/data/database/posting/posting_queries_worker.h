#pragma once

#include "data/database/posting/posting_queries.h"

#include <cstdint>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// The split payment lines of a voucher in their order; empty when it was not paid by split payment.
std::vector<PaymentLine> voucherPaymentLinesFor(sql::Executor &ex, const AppDatabase &db, int64_t voucherId);

// Replaces the journal entry of one voucher by the one its stored rows give now, in one savepoint: a
// cancelled voucher, a non-posting document or a missing id keeps none.
void postVoucher(sql::Executor &ex, AppDatabase &db, int64_t voucherId);

// Re-creates every entry that posting owns (account openings, party openings, vouchers by date then id) in
// one transaction; manual journals and transfers keep their ids and lines.
void rebuildLedger(sql::Executor &ex, AppDatabase &db);

// Prepares a company's books on opening: default units, default chart, and a rebuild when the chart was just
// seeded or when vouchers exist without any journal entry.
void ensureAccountingReady(sql::Executor &ex, AppDatabase &db);
