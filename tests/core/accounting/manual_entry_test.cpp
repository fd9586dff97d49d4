#include "core/accounting/manual_entry.h"

#include <gtest/gtest.h>

#include <ostream>

// Printed by posting_test.cpp's printer (one test binary).
void PrintTo(const Posting &p, std::ostream *os);

void PrintTo(const TransferEntry &e, std::ostream *os)
{
    *os << "\"" << e.narration.toStdString() << "\" " << testing::PrintToString(e.postings);
}

namespace {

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

TransferDraft _transfer(std::optional<int64_t> from, std::optional<int64_t> to, const char *amount,
                        const char *charge = "", std::optional<int64_t> chargeAccount = kCharges,
                        const char *reference = "")
{
    const auto name = [](std::optional<int64_t> id) -> QString {
        if (!id)
            return {};
        return *id == kCash ? "Cash in Hand" : *id == kBank ? "Bank Account" : "HDFC Current";
    };
    return {from, name(from), to, name(to), amount, charge, chargeAccount, reference};
}

} // namespace

TEST(TypedAmount, ReadsWhatIsTypedAndCountsTheRestAsZero)
{
    const std::vector<std::pair<QString, double>> cases{
        {"100", 100},  {" 12.5 ", 12.5}, {"-20", -20}, {"100.004", 100.004}, {"", 0},
        {"   ", 0},    {"abc", 0},       {"1,000", 0}, {"inf", 0},           {"nan", 0},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(typedAmount(text), value) << text.toStdString();
}

TEST(JournalTotals, CountEveryLineAndBalanceWithinHalfAPaisa)
{
    struct Case
    {
        const char *name;
        std::vector<JournalDraftLine> lines;
        double debit, credit;
        bool balanced;
    };
    const std::vector<Case> cases{
        {"new form", {{}, {}}, 0, 0, false},
        {"100 / 100", {{1, {}, "100", ""}, {2, {}, "", "100"}}, 100, 100, true},
        {"100 / 99.99", {{1, {}, "100", ""}, {2, {}, "", "99.99"}}, 100, 99.99, false},
        {"100.004 / 100", {{1, {}, "100.004", ""}, {2, {}, "", "100"}}, 100.004, 100, true},
        {"a line without account counts", {{{}, {}, "50", ""}, {2, {}, "", "50"}}, 50, 50, true},
        {"negative debit", {{1, {}, "-10", ""}, {2, {}, "", "-10"}}, -10, -10, false},
    };
    for (const Case &c : cases) {
        const JournalTotals t = journalTotals(c.lines);
        EXPECT_DOUBLE_EQ(t.debit, c.debit) << c.name;
        EXPECT_DOUBLE_EQ(t.credit, c.credit) << c.name;
        EXPECT_DOUBLE_EQ(t.difference, c.debit - c.credit) << c.name;
        EXPECT_EQ(t.balanced, c.balanced) << c.name;
    }
}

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
    const std::vector<Case> cases{
        {"two balanced lines, as typed",
         {{1, 7, "100.004", "", "  kept note "}, {2, {}, "", "100", "   "}},
         std::vector<Posting>{_p(1, 100.004, 0, "kept note", 7), _p(2, 0, 100)}},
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
    for (const Case &c : cases)
        EXPECT_EQ(journalPostings(c.lines), c.expected) << c.name;
}

TEST(TransferEntry, PostsTwoOrThreeLinesOrSaysWhatIsMissing)
{
    using Result = std::variant<TransferEntry, QString>;
    struct Case
    {
        const char *name;
        TransferDraft draft;
        Result expected;
    };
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
        {"an unreadable amount", _transfer(kCash, kBank, "five"), QString(kEnterAmountText)},
        {"an amount past the limit", _transfer(kCash, kBank, "10000000000.01"),
         QString("Amount: ₹10,00,00,00,000 at most")},
        {"a charge past the limit", _transfer(kCash, kBank, "5", "1000000000000000"), QString("Amount: ₹10,00,00,00,000 at most")},
        // The checks run in order: accounts first, then the amount, then the charge.
        {"the first failure wins", _transfer(kBank, kBank, "", "5", std::nullopt), QString(kSameAccountText)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(transferEntry(c.draft), c.expected) << c.name;
}
