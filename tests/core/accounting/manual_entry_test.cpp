/*
 * Tests the path from typed text to postings for hand-made journals and money transfers. Journal
 * lines are first totalled for display, then turned into postings or a refusal text; a transfer
 * draft becomes a narration with two or three postings, or a refusal text. Both results are
 * variants, so a case states either the exact lines or the exact message. Amounts go in as typed,
 * which brings grouping, rounding and unreadable text under test too.
 */
#include "core/accounting/manual_entry.h"

#include "core/format/typed_number.h"

#include <gtest/gtest.h>

#include <ostream>

namespace manual_entry_test {

// Printed by posting_test.cpp's printer (one test binary).
void PrintTo(const Posting &p, std::ostream *os);

void PrintTo(const TransferEntry &e, std::ostream *os)
{
    *os << "\"" << e.narration.toStdString() << "\" " << testing::PrintToString(e.postings);
}

namespace {

// Names the account by id, as a user's choice does. Postings are compared with their note and
// party, so a case must state these when it expects them.
Posting _p(int64_t account, double dr, double cr, std::optional<QString> note = {}, std::optional<int64_t> party = {})
{
    Posting p;
    p.accountId = account;
    p.partyId = party;
    p.debit = dr;
    p.credit = cr;
    p.note = note;
    return p;
}

constexpr int64_t kCash = 1, kBank = 2, kOtherBank = 3, kCharges = 9;

// The charge account is filled in by default; a case that wants it missing has to pass nullopt.
TransferDraft _transfer(std::optional<int64_t> from, std::optional<int64_t> to, const char *amount,
                        const char *charge = "", std::optional<int64_t> chargeAccount = kCharges,
                        const char *reference = "")
{
    const auto name = [](std::optional<int64_t> id) -> QString {
        if (!id)
            return {};
        // An id other than cash or bank takes the third name, which is how kOtherBank gets its own
        // text in narrations and notes.
        return *id == kCash ? "Cash in Hand" : *id == kBank ? "Bank Account" : "HDFC Current";
    };
    return {from, name(from), to, name(to), amount, charge, chargeAccount, reference};
}

} // namespace

// Equal sides are not enough to balance: an untouched form at 0 / 0 and a journal at -10 / -10
// both stay unbalanced.
TEST(JournalTotals, CountEveryLineAndBalanceWithinHalfAPaisa)
{
    struct Case
    {
        const char *name;
        std::vector<JournalDraftLine> lines;
        double debit, credit;
        bool balanced;
    };
    // Amounts are rounded to the paisa before they are compared, so 1,500.004 balances against
    // 1,500. "1.5e3" is not read as 1500 but counts as 0, which leaves the totals at 0 and 1500.
    const std::vector<Case> cases{
        {"new form", {{}, {}}, 0, 0, false},
        {"100 / 100", {{1, {}, "100", ""}, {2, {}, "", "100"}}, 100, 100, true},
        {"100 / 99.99", {{1, {}, "100", ""}, {2, {}, "", "99.99"}}, 100, 99.99, false},
        {"grouped and rounded to the paisa", {{1, {}, "1,500.004", ""}, {2, {}, "", "₹ 1,500"}}, 1500, 1500, true},
        {"an unreadable amount counts as 0", {{1, {}, "1.5e3", ""}, {2, {}, "", "1500"}}, 0, 1500, false},
        {"a line without account counts", {{{}, {}, "50", ""}, {2, {}, "", "50"}}, 50, 50, true},
        {"negative debit", {{1, {}, "-10", ""}, {2, {}, "", "-10"}}, -10, -10, false},
    };
    for (const Case &c : cases) {
        const JournalTotals t = journalTotals(c.lines);
        EXPECT_DOUBLE_EQ(t.debit, c.debit) << c.name;
        EXPECT_DOUBLE_EQ(t.credit, c.credit) << c.name;
        // The difference keeps its sign: 0 debit against 1500 credit gives -1500.
        EXPECT_DOUBLE_EQ(t.difference, c.debit - c.credit) << c.name;
        EXPECT_EQ(t.balanced, c.balanced) << c.name;
    }
}

// Stricter than journalTotals: an unreadable amount refuses instead of counting as 0, and a line
// without an account is dropped instead of counted, so a draft that balances there can still be
// refused here.
TEST(JournalPostings, KeepTheLinesThatCountInOrderOrRefuse)
{
    using Result = std::variant<std::vector<Posting>, QString>;
    struct Case
    {
        const char *name;
        std::vector<JournalDraftLine> lines;
        Result expected;
    };
    const QString unbalanced = kUnbalancedText;
    // Unreadable amounts refuse even on a line without an account, and the message counts lines
    // from 1. Amounts on both sides refuse only where an account is chosen. The balance is then
    // taken over the lines that are left: 100 debit stands against 50 credit once the credit of
    // 100 without an account is gone. Notes are trimmed, and a blank one becomes no note.
    const std::vector<Case> cases{
        {"two balanced lines, grouped amounts read",
         {{1, 7, "1,00,000.004", "", "  kept note "}, {2, {}, "", "100,000", "   "}},
         std::vector<Posting>{_p(1, 100000, 0, "kept note", 7), _p(2, 0, 100000)}},
        {"an unreadable amount names its line",
         {{1, {}, "100", ""}, {2, {}, "", "1,00"}},
         QString("Line 2: ") + typedtext::kAmountMessage},
        {"an unreadable amount on a line without account still refuses",
         {{{}, {}, "abc", ""}, {1, {}, "100", ""}, {2, {}, "", "100"}},
         QString("Line 1: ") + typedtext::kAmountMessage},
        {"lines without account or amount are dropped",
         {{1, {}, "100", ""}, {{}, {}, "30", ""}, {3, {}, "0", ""}, {4, {}, "", ""}, {2, {}, "", "100"}},
         std::vector<Posting>{_p(1, 100, 0), _p(2, 0, 100)}},
        {"both sides on one line", {{1, {}, "100", "100"}, {2, {}, "", "100"}}, QString(kBothSidesText)},
        {"both sides on a line without account is just dropped",
         {{{}, {}, "5", "5"}, {1, {}, "100", ""}, {2, {}, "", "100"}},
         std::vector<Posting>{_p(1, 100, 0), _p(2, 0, 100)}},
        {"one line", {{1, {}, "100", ""}}, unbalanced},
        {"the amount without account leaves the rest unbalanced", {{1, {}, "100", ""}, {{}, {}, "", "100"}, {2, {}, "", "50"}}, unbalanced},
        {"a paisa out", {{1, {}, "100", ""}, {2, {}, "", "99.99"}}, unbalanced},
        {"nothing debited", {{1, {}, "-10", ""}, {2, {}, "", "-10"}}, unbalanced},
    };
    // Comparing the vectors also fixes the order of the lines and shows that dropped ones leave no
    // gap.
    for (const Case &c : cases)
        EXPECT_EQ(journalPostings(c.lines), c.expected) << c.name;
}

// The receiving account is debited the full amount and the source pays the charge on top: 500 with
// a charge of 5 credits the source 505. The reference is trimmed and put in brackets after the
// narration.
TEST(TransferEntry, PostsTwoOrThreeLinesOrSaysWhatIsMissing)
{
    using Result = std::variant<TransferEntry, QString>;
    struct Case
    {
        const char *name;
        TransferDraft draft;
        Result expected;
    };
    // A charge account is asked for only when the charge is above zero, so -5 without one still
    // posts two lines. The charge is rounded before it is added: 17.705 becomes 17.71 and the
    // source is credited 150017.71. The limit itself is allowed by its message; one paisa more is
    // refused, and a charge over it gets the same text as an amount.
    const std::vector<Case> cases{
        {"cash to bank",
         _transfer(kCash, kBank, "500"),
         TransferEntry{"Transfer: Cash in Hand → Bank Account",
                       {_p(kBank, 500, 0, "Transfer from Cash in Hand"), _p(kCash, 0, 500, "Transfer to Bank Account")}}},
        {"bank to bank with a charge and a reference",
         _transfer(kBank, kOtherBank, "500", "5", kCharges, "  CHQ 12 "),
         TransferEntry{"Transfer: Bank Account → HDFC Current (CHQ 12)",
                       {_p(kOtherBank, 500, 0, "Transfer from Bank Account"), _p(kCharges, 5, 0, "Transfer fee"),
                        _p(kBank, 0, 505, "Transfer to HDFC Current")}}},
        {"a charge that is not above zero writes no charge line",
         _transfer(kCash, kBank, "500", "-5", std::nullopt),
         TransferEntry{"Transfer: Cash in Hand → Bank Account",
                       {_p(kBank, 500, 0, "Transfer from Cash in Hand"), _p(kCash, 0, 500, "Transfer to Bank Account")}}},
        {"charge with no charge account", _transfer(kCash, kBank, "500", "5", std::nullopt), QString(kPickChargeText)},
        {"one money account only", _transfer(kCash, std::nullopt, "500"), QString(kPickBothText)},
        {"no account at all", _transfer(std::nullopt, std::nullopt, "500"), QString(kPickBothText)},
        {"the same account both sides", _transfer(kBank, kBank, "500"), QString(kSameAccountText)},
        {"amount 0 with a charge", _transfer(kCash, kBank, "0", "5"), QString(kEnterAmountText)},
        {"an unreadable amount", _transfer(kCash, kBank, "five"), QString(typedtext::kAmountMessage)},
        {"an unreadable charge", _transfer(kCash, kBank, "500", "1e1", kCharges), QString(typedtext::kAmountMessage)},
        {"grouped amounts with the rupee sign",
         _transfer(kBank, kOtherBank, "₹ 1,50,000", "17.705", kCharges),
         TransferEntry{"Transfer: Bank Account → HDFC Current",
                       {_p(kOtherBank, 150000, 0, "Transfer from Bank Account"), _p(kCharges, 17.71, 0, "Transfer fee"),
                        _p(kBank, 0, 150017.71, "Transfer to HDFC Current")}}},
        {"an amount past the limit", _transfer(kCash, kBank, "10000000000.01"),
         QString("Amount: ₹10,00,00,00,000 at most")},
        {"a charge past the limit", _transfer(kCash, kBank, "5", "1000000000000000"), QString("Amount: ₹10,00,00,00,000 at most")},
        // The checks run in order: accounts first, then the amount, then the charge.
        {"the first failure wins", _transfer(kBank, kBank, "", "5", std::nullopt), QString(kSameAccountText)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(transferEntry(c.draft), c.expected) << c.name;
}

} // namespace manual_entry_test
