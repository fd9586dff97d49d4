/*
 * Reads a voucher's split payment lines with one query sorted by sort_order and then id, so lines
 * that share a sort_order still come back in a fixed order.
 */
#include "data/database/voucher_queries.h"

#include "data/database/app_database.h"

std::vector<PaymentLine> voucherPaymentLinesFor(sql::Executor &ex, const AppDatabase &, int64_t voucherId)
{
    std::vector<PaymentLine> lines;
    ex.forEachRow("SELECT \"account_id\", \"amount\" FROM \"voucher_payments\" WHERE \"voucher_id\" = ? "
                  "ORDER BY \"sort_order\", \"id\"",
                  {voucherId}, [&](sql::Statement &st) {
                      lines.push_back({st.int64(0), st.real(1)});
                  });
    return lines;
}
