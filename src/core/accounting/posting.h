#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// One journal line to be written. The account is named by id or by system key; the id wins when both are set.
// The posting rules, the openings and the manual journals hand lists of these to the journal writer.
struct Posting
{
    std::optional<QString> systemKey{};
    std::optional<int64_t> accountId{};
    std::optional<int64_t> partyId{};
    double debit = 0.0;
    double credit = 0.0;
    std::optional<QString> note{};

    bool hasAccount() const { return accountId.has_value() || systemKey.has_value(); }
    bool operator==(const Posting &) const = default;
};

// One part of a split payment: the money account and the rupees paid into or out of it.
struct PaymentLine
{
    int64_t accountId = 0;
    double amount = 0.0;

    bool operator==(const PaymentLine &) const = default;
};

// The figures of one stored voucher that the posting rules read. The caller fills the taxable value and the
// three taxes from the voucher's lines or its header.
struct VoucherPosting
{
    QString type{};
    std::optional<int64_t> partyId{};
    double taxable = 0.0;
    double cgst = 0.0;
    double sgst = 0.0;
    double igst = 0.0;
    // Carried for completeness; the rules derive the round-off from the total, the taxable value and the taxes.
    double roundOff = 0.0;
    double total = 0.0;
    double amountPaid = 0.0;
    std::optional<int64_t> accountId{};
    std::optional<int64_t> paymentAccountId{};
    std::vector<PaymentLine> paymentLines{};
    double labourCost = 0.0;
    double overheadCost = 0.0;
};

inline constexpr const char *kNoteReceivedAgainstBill = "Received against bill";
inline constexpr const char *kNotePaidAgainstBill = "Paid against bill";
inline constexpr const char *kNoteRoundOff = "Round off";

// The double entry of one voucher, lines in the order they are written; empty for a non-posting type.
// Amounts are rounded to paise here; the journal writer stores them as given.
std::vector<Posting> postingsFor(const VoucherPosting &p);
