#pragma once

#include "core/accounting/posting.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

// The rules of the two forms that write manual journal entries: the journal entry form (lines typed against
// any account) and the transfer form (money moved between the business's own money accounts). Pure: the
// forms hand over what is typed and chosen, and get the postings to write or the sentence that refuses them.

// Amounts closer together than this count as equal.
inline constexpr double kBalanceTolerance = 0.005;

// One line of the journal entry form as typed.
struct JournalDraftLine
{
    std::optional<int64_t> accountId{};
    std::optional<int64_t> partyId{};
    QString debit{};
    QString credit{};
    QString note{};
};

// The running totals of the form: every line counts, with or without an account; an amount that does not
// read counts as 0 until it is mended.
struct JournalTotals
{
    double debit = 0;
    double credit = 0;
    double difference = 0; // debit − credit
    // The difference is below half a paisa and something is debited.
    bool balanced = false;
};
JournalTotals journalTotals(const std::vector<JournalDraftLine> &lines);

inline constexpr const char *kBothSidesText = "A line cannot have both a debit and a credit";
inline constexpr const char *kUnbalancedText = "Add at least two balanced lines";

// The postings of the form's lines, in order: an amount that does not read refuses the entry with
// "Line 2: " and the grammar's message; a line without an account, or with nothing on either side, is
// left out; a line with both sides above zero refuses the whole entry; fewer than two postings, or postings
// that do not balance, refuse it too. The note is kept without surrounding blanks (none when empty).
std::variant<std::vector<Posting>, QString> journalPostings(const std::vector<JournalDraftLine> &lines);

// The transfer form as typed and chosen. Names are those of the chosen money accounts (empty when unknown).
struct TransferDraft
{
    std::optional<int64_t> fromId{};
    QString fromName{};
    std::optional<int64_t> toId{};
    QString toName{};
    QString amount{};
    QString charge{};
    std::optional<int64_t> chargeAccountId{};
    QString reference{};
};

struct TransferEntry
{
    QString narration;
    std::vector<Posting> postings;
    bool operator==(const TransferEntry &) const = default;
};

inline constexpr const char *kPickBothText = "Pick both accounts";
inline constexpr const char *kSameAccountText = "From and To must be different accounts";
inline constexpr const char *kEnterAmountText = "Enter an amount";
inline constexpr const char *kPickChargeText = "Pick where the bank charge goes";

// The entry of one transfer (amounts read by the typed-amount grammar, a refused text refusing it with the
// grammar's message): the To account debited with the amount, the charge account debited with a bank
// charge above zero, the From account credited with both; or the first check that refuses it.
std::variant<TransferEntry, QString> transferEntry(const TransferDraft &draft);
