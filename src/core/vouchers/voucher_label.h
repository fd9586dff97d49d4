#pragma once

#include "core/settings/settings_map.h"

#include <QString>

#include <cstdint>
#include <optional>

struct Voucher;

// How the ledgers name a voucher: "Sale #12", "Receipt #3"; "Opening" for an entry without a voucher. Always
// the number, never the document number.
QString voucherLabel(const std::optional<QString> &type, std::optional<int64_t> number);

// How a voucher is titled in a party's statement: a sale by its printed number alone (the "invoice_prefix"
// setting trimmed, "INV" when blank); any other voucher by its type's title, a blank and its printed number
// with the type's default prefix.
QString voucherTitle(const Voucher &voucher, const SettingsMap &settings);
