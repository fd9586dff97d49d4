#pragma once

#include "data/database/local_times.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// Helpers shared by the account and party ledgers, which read journal lines the same way.

// A journal line's reference: "Sale #104" and the like for the eight posting types, "Opening" for an entry
// without a voucher and for any other voucher (a production run).
QString ledgerReference(const std::optional<QString> &voucherType, std::optional<int64_t> number);

