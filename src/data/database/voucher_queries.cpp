#include "data/database/voucher_queries.h"

#include "core/gst/gst_engine.h"
#include "data/database/app_database.h"
#include "data/database/settings_queries.h"
#include "data/tables/parties_table.h"

bool _isInterState(AppDatabase &db, sql::Executor &ex, std::optional<int64_t> partyId)
{
    if (!partyId)
        return false;
    const auto party = db.parties().byId(ex, *partyId);
    if (!party)
        return false;
    return supplyTypeFor(party->gstin, party->stateCode, readSetting(ex, db, QStringLiteral("gstin")),
                         readSetting(ex, db, QStringLiteral("state_code"))) == SupplyType::interState;
}

std::vector<PaymentLine> voucherPaymentLinesFor(AppDatabase &, sql::Executor &ex, int64_t voucherId)
{
    std::vector<PaymentLine> lines;
    ex.forEachRow("SELECT \"account_id\", \"amount\" FROM \"voucher_payments\" WHERE \"voucher_id\" = ? "
                  "ORDER BY \"sort_order\", \"id\"",
                  {voucherId}, [&](sql::Statement &st) {
                      lines.push_back({st.int64(0), st.real(1)});
                  });
    return lines;
}
