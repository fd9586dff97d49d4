/*
 * Turns a voucher into the name a reader sees. voucherLabel looks the type up in a fixed table and
 * appends the number; voucherTitle chooses between a sale's printed number and the listed name of
 * other types, leaving the wording of both to the numbering functions.
 */
#include "core/vouchers/voucher_label.h"

#include "core/invoice/numbering.h"
#include "core/vouchers/records.h"

#include <utility>

QString voucherLabel(const std::optional<QString> &type, std::optional<int64_t> number)
{
    static const std::pair<const char *, const char *> kLabels[] = {
        {"sale", "Sale #"},
        {"purchase", "Purchase #"},
        {"sales_return", "Sales Return #"},
        {"purchase_return", "Purchase Return #"},
        {"payment_in", "Receipt #"},
        {"payment_out", "Payment #"},
        {"expense", "Expense #"},
        {"income", "Income #"},
        {"production", "Production #"},
    };
    if (type && number)
        for (const auto &[key, label] : kLabels)
            if (*type == QLatin1String(key))
                return QString::fromLatin1(label) + QString::number(*number);
    // Reached when the type or the number is missing, and also when the type is not in the table.
    return QStringLiteral("Opening");
}

QString voucherTitle(const Voucher &voucher, const SettingsMap &settings)
{
    if (voucher.type == QLatin1String("sale")) {
        return printedNumber(voucher.type, voucher.number, voucher.docNo, settings);
    }
    return listedVoucherName(voucher.type, voucher.number, voucher.docNo);
}
