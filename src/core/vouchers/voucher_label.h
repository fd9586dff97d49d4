#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// How the ledgers name a voucher: "Sale #12", "Receipt #3"; "Opening" for an entry without a voucher. Always
// the number, never the document number.
QString voucherLabel(const std::optional<QString> &type, std::optional<int64_t> number);
