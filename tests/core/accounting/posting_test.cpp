/*
 * Tests the rules that turn a voucher into balanced debit and credit lines. Small builders make
 * the vouchers and the expected postings, a table pairs them for sales, purchases, returns, money
 * vouchers, expenses, income and production, and one parameterised test compares the lines and
 * checks the double-entry rules on them. Expected lines are in the order postingsFor gives them,
 * so a change of order fails as much as a change of amount. A last test covers money vouchers that
 * name neither a party nor a head account.
 */
#include "core/accounting/posting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>

namespace posting_test {

// Shows the id when there is one, else the system key, else "?", so a line without an account
// stands out in a failure message.
void PrintTo(const Posting &p, std::ostream *os)
{
    *os << "{" << (p.accountId ? "#" + std::to_string(*p.accountId) : p.systemKey.value_or("?").toStdString())
        << (p.partyId ? " party " + std::to_string(*p.partyId) : "") << " Dr " << p.debit << " Cr " << p.credit
        << (p.note ? " \"" + p.note->toStdString() + "\"" : "") << "}";
}

namespace {

// The ids are arbitrary but differ from each other, so a line written to the wrong account or
// party cannot match by chance.
constexpr int64_t kParty = 42;
constexpr int64_t kBankId = 2;
constexpr int64_t kUpiId = 9;
constexpr int64_t kHeadId = 26;

// For lines whose account the rules find by a system key, such as "debtors" or "cash". A null note
// means the posting must have none, which differs from an empty note.
Posting _key(const char *key, double dr, double cr, std::optional<int64_t> party = {}, const char *note = nullptr)
{
    Posting p;
    p.systemKey = QString::fromLatin1(key);
    p.partyId = party;
    p.debit = dr;
    p.credit = cr;
    if (note)
        p.note = QString::fromUtf8(note);
    return p;
}

// For lines whose account the voucher itself names by id: the payment account, a split line's
// account or the head account.
Posting _acc(int64_t id, double dr, double cr, const char *note = nullptr)
{
    Posting p;
    p.accountId = id;
    p.debit = dr;
    p.credit = cr;
    if (note)
        p.note = QString::fromUtf8(note);
    return p;
}

// The settlement notes sit on different lines: on the sale side the money line carries kRecv, on
// the purchase side the party line carries kPaid. Returns keep the text of their own side even
// though the money moves the other way.
const char *kRecv = "Received against bill";
const char *kPaid = "Paid against bill";
const char *kRound = "Round off";

// The total is given apart from the taxable value and taxes and need not equal their sum; what
// lies between them is the round-off the rules must post. Payment account, head account, split
// lines and production costs stay at their defaults here and are set through _with.
VoucherPosting _v(const char *type, std::optional<int64_t> party, double taxable, double cgst, double sgst, double igst,
                  double total, double paid = 0)
{
    VoucherPosting v;
    v.type = QString::fromLatin1(type);
    v.partyId = party;
    v.taxable = taxable;
    v.cgst = cgst;
    v.sgst = sgst;
    v.igst = igst;
    v.total = total;
    v.amountPaid = paid;
    return v;
}

// Takes the voucher by value and returns the changed copy, so a case can set further fields inside
// the table's initialiser.
template <class F> VoucherPosting _with(VoucherPosting v, F f)
{
    f(v);
    return v;
}

// An empty expected list is a real expectation: the voucher must post nothing.
struct Case
{
    const char *name;
    VoucherPosting voucher;
    std::vector<Posting> expected;
};

// A credit sale first debits the party with the whole total; what was paid then follows as a
// separate pair of lines. So 1000 with 500 paid gives debtors 1000 Dr and 500 Cr, not one line of
// 500. The paid amount is held between zero and the total: 150 on a bill of 100 settles 100, and
// -20 settles nothing.
std::vector<Case> _cases()
{
    const auto noParty = std::nullopt;
    // Round-off is the total less the rounded parts. 847.45 + 76.27 + 76.27 is 999.99, so a sale
    // of 1000 credits 0.01; with 847.47 the parts make 1000.01 and 0.01 is debited. Purchases and
    // sales returns use the opposite sides. Taxes are rounded first: two halves of 0.125 become
    // 0.13 each, the parts reach 10.26 against 10.25, and the extra paisa goes to round-off.
    return {
        {"worked example: intra-state credit sale, half paid",
         _v("sale", kParty, 847.46, 76.27, 76.27, 0, 1000, 500),
         {_key("debtors", 1000, 0, kParty), _key("sales", 0, 847.46), _key("output_cgst", 0, 76.27),
          _key("output_sgst", 0, 76.27), _key("cash", 500, 0, {}, kRecv), _key("debtors", 0, 500, kParty)}},
        {"zero-total sale keeps its two zero lines",
         _v("sale", kParty, 0, 0, 0, 0, 0),
         {_key("debtors", 0, 0, kParty), _key("sales", 0, 0)}},
        {"inter-state sale has one IGST line",
         _v("sale", kParty, 1000, 0, 0, 180, 1180),
         {_key("debtors", 1180, 0, kParty), _key("sales", 0, 1000), _key("output_igst", 0, 180)}},
        {"sale positive round-off",
         _v("sale", kParty, 847.45, 76.27, 76.27, 0, 1000),
         {_key("debtors", 1000, 0, kParty), _key("sales", 0, 847.45), _key("output_cgst", 0, 76.27),
          _key("output_sgst", 0, 76.27), _key("round_off", 0, 0.01, {}, kRound)}},
        {"sale negative round-off",
         _v("sale", kParty, 847.47, 76.27, 76.27, 0, 1000),
         {_key("debtors", 1000, 0, kParty), _key("sales", 0, 847.47), _key("output_cgst", 0, 76.27),
          _key("output_sgst", 0, 76.27), _key("round_off", 0.01, 0, {}, kRound)}},
        {"purchase positive round-off is a debit",
         _v("purchase", kParty, 847.45, 76.27, 76.27, 0, 1000),
         {_key("purchases", 847.45, 0), _key("input_cgst", 76.27, 0), _key("input_sgst", 76.27, 0),
          _key("round_off", 0.01, 0, {}, kRound), _key("creditors", 0, 1000, kParty)}},
        {"purchase negative round-off is a credit",
         _v("purchase", kParty, 847.47, 76.27, 76.27, 0, 1000),
         {_key("purchases", 847.47, 0), _key("input_cgst", 76.27, 0), _key("input_sgst", 76.27, 0),
          _key("round_off", 0, 0.01, {}, kRound), _key("creditors", 0, 1000, kParty)}},
        {"header tax halves round away from zero and the round-off absorbs the paisa",
         _v("sale", noParty, 10, 0.125, 0.125, 0, 10.25),
         {_key("cash", 10.25, 0), _key("sales", 0, 10), _key("output_cgst", 0, 0.13), _key("output_sgst", 0, 0.13),
          _key("round_off", 0.01, 0, {}, kRound)}},
        {"amount paid above the total settles only the total",
         _v("sale", kParty, 100, 0, 0, 0, 100, 150),
         {_key("debtors", 100, 0, kParty), _key("sales", 0, 100), _key("cash", 100, 0, {}, kRecv),
          _key("debtors", 0, 100, kParty)}},
        {"negative amount paid settles nothing",
         _v("sale", kParty, 100, 0, 0, 0, 100, -20),
         {_key("debtors", 100, 0, kParty), _key("sales", 0, 100)}},
        {"payment account takes the settlement",
         _with(_v("sale", kParty, 100, 0, 0, 0, 100, 40), [](auto &v) { v.paymentAccountId = kBankId; }),
         {_key("debtors", 100, 0, kParty), _key("sales", 0, 100), _acc(kBankId, 40, 0, kRecv),
          _key("debtors", 0, 40, kParty)}},
        {"split lines settle exactly the lines, rounded, zero lines left out",
         _with(_v("sale", kParty, 1000, 0, 0, 0, 1000, 999),
               [](auto &v) {
                   // Split lines replace the paid amount, so the 999 is not used. Each line
                   // settles with its own pair: 300 as it is, 200.126 as 200.13, while 0.004
                   // rounds to zero and writes nothing.
                   v.paymentLines = {{1, 300}, {kUpiId, 0.004}, {kBankId, 200.126}};
               }),
         {_key("debtors", 1000, 0, kParty), _key("sales", 0, 1000), _acc(1, 300, 0, kRecv),
          _key("debtors", 0, 300, kParty), _acc(kBankId, 200.13, 0, kRecv), _key("debtors", 0, 200.13, kParty)}},
        {"walk-in sale posts the whole total to the payment account",
         _with(_v("sale", noParty, 100, 9, 9, 0, 118, 50),
               [](auto &v) {
                   // Without a party there is no debt to settle: the whole 118 goes straight to
                   // the payment account, and neither the 50 paid nor the split line changes that.
                   v.paymentAccountId = kBankId;
                   v.paymentLines = {{kUpiId, 118}};
               }),
         {_acc(kBankId, 118, 0), _key("sales", 0, 100), _key("output_cgst", 0, 9), _key("output_sgst", 0, 9)}},
        {"purchase settlement note sits on the party line",
         _v("purchase", kParty, 100, 9, 9, 0, 118, 118),
         {_key("purchases", 100, 0), _key("input_cgst", 9, 0), _key("input_sgst", 9, 0),
          _key("creditors", 0, 118, kParty), _key("creditors", 118, 0, kParty, kPaid), _key("cash", 0, 118)}},
        {"purchase with split lines",
         _with(_v("purchase", kParty, 500, 0, 0, 0, 500, 0),
               [](auto &v) {
                   // The split lines settle 200 although the paid amount is 0; the line of zero
                   // leaves no pair behind.
                   v.paymentLines = {{kBankId, 200}, {1, 0}};
               }),
         {_key("purchases", 500, 0), _key("creditors", 0, 500, kParty), _key("creditors", 200, 0, kParty, kPaid),
          _acc(kBankId, 0, 200)}},
        {"cash purchase without a party",
         _v("purchase", noParty, 100, 0, 0, 0, 100, 100),
         {_key("purchases", 100, 0), _key("cash", 0, 100)}},
        {"sales return of a paid sale refunds from the money account",
         _with(_v("sales_return", kParty, 100, 9, 9, 0, 118, 118), [](auto &v) { v.accountId = kHeadId; }),
         {_key("debtors", 0, 118, kParty), _key("sales_return", 100, 0), _key("output_cgst", 9, 0),
          _key("output_sgst", 9, 0), _key("cash", 0, 118, {}, kRecv), _key("debtors", 118, 0, kParty)}},
        {"sales return moves the round-off to the other side",
         _v("sales_return", kParty, 847.45, 76.27, 76.27, 0, 1000),
         {_key("debtors", 0, 1000, kParty), _key("sales_return", 847.45, 0), _key("output_cgst", 76.27, 0),
          _key("output_sgst", 76.27, 0), _key("round_off", 0.01, 0, {}, kRound)}},
        {"purchase return with a refund received",
         _v("purchase_return", kParty, 100, 0, 0, 18, 118, 18),
         {_key("purchase_return", 0, 100), _key("input_igst", 0, 18), _key("creditors", 118, 0, kParty),
          _key("creditors", 0, 18, kParty, kPaid), _key("cash", 18, 0)}},
        {"payment in from a party into the bank",
         _with(_v("payment_in", kParty, 0, 0, 0, 0, 2500), [](auto &v) { v.paymentAccountId = kBankId; }),
         {_acc(kBankId, 2500, 0), _key("debtors", 0, 2500, kParty)}},
        {"payment in against a head account",
         _with(_v("payment_in", noParty, 0, 0, 0, 0, 75.555), [](auto &v) { v.accountId = kHeadId; }),
         {_key("cash", 75.56, 0), _acc(kHeadId, 0, 75.56)}},
        {"payment out to a party",
         _v("payment_out", kParty, 0, 0, 0, 0, 900),
         {_key("creditors", 900, 0, kParty), _key("cash", 0, 900)}},
        {"payment out against a head account from the bank",
         _with(_v("payment_out", noParty, 0, 0, 0, 0, 900),
               [](auto &v) {
                   // The head account takes the place of the party's creditors line, and the
                   // payment account that of cash. Money vouchers post their total; the paid
                   // amount stays 0 in these cases.
                   v.accountId = kHeadId;
                   v.paymentAccountId = kBankId;
               }),
         {_acc(kHeadId, 900, 0), _acc(kBankId, 0, 900)}},
        {"expense with a payment account and a party credits the payment account",
         _with(_v("expense", kParty, 1000, 90, 90, 0, 1180),
               [](auto &v) {
                   // The payment account wins over the party: the expense counts as paid at once,
                   // so the bank is credited 1180 and creditors gets no line. With only a party
                   // creditors is credited, and with neither, cash.
                   v.accountId = kHeadId;
                   v.paymentAccountId = kBankId;
               }),
         {_acc(kHeadId, 1000, 0), _key("input_cgst", 90, 0), _key("input_sgst", 90, 0), _acc(kBankId, 0, 1180)}},
        {"expense with only a party credits creditors, no head means purchases",
         _v("expense", kParty, 1000, 0, 0, 0, 1000),
         {_key("purchases", 1000, 0), _key("creditors", 0, 1000, kParty)}},
        {"expense with neither credits cash, with its round-off",
         _with(_v("expense", noParty, 99.5, 0, 0, 0, 100), [](auto &v) { v.accountId = kHeadId; }),
         {_acc(kHeadId, 99.5, 0), _key("round_off", 0.5, 0, {}, kRound), _key("cash", 0, 100)}},
        {"other income into the bank",
         _with(_v("income", kParty, 500, 45, 45, 0, 590),
               [](auto &v) {
                   // The same order on the receiving side: the payment account comes before the
                   // party's debtors line, and cash is the last resort.
                   v.accountId = kHeadId;
                   v.paymentAccountId = kBankId;
               }),
         {_acc(kBankId, 590, 0), _acc(kHeadId, 0, 500), _key("output_cgst", 0, 45), _key("output_sgst", 0, 45)}},
        {"other income from a party, no head means sales",
         _v("income", kParty, 500, 0, 0, 0, 500),
         {_key("debtors", 500, 0, kParty), _key("sales", 0, 500)}},
        {"other income with neither is cash",
         _v("income", noParty, 500, 0, 0, 0, 500),
         {_key("cash", 500, 0), _key("sales", 0, 500)}},
        {"production with overheads only",
         _with(_v("production", kParty, 0, 0, 0, 0, 0), [](auto &v) { v.overheadCost = 250; }),
         {_key("factory_overheads", 250, 0), _key("creditors", 0, 250, kParty)}},
        {"production with labour and overheads paid from the bank",
         _with(_v("production", noParty, 0, 0, 0, 0, 0),
               [](auto &v) {
                   // Each cost is rounded by itself, to 100.00 and 50.01, and the single credit is
                   // their sum, 150.01. A cost of zero writes no line, as the case with overheads
                   // only shows.
                   v.labourCost = 100.004;
                   v.overheadCost = 50.005;
                   v.paymentAccountId = kBankId;
               }),
         {_key("direct_labour", 100, 0), _key("factory_overheads", 50.01, 0), _acc(kBankId, 0, 150.01)}},
        {"production without costs posts nothing", _v("production", kParty, 0, 0, 0, 0, 0), {}},
        {"a quotation posts nothing", _v("quotation", kParty, 100, 9, 9, 0, 118, 118), {}},
        {"an unknown type posts nothing", _v("Sale", kParty, 100, 0, 0, 0, 100), {}},
        {"a negative total sale is written on the other sides and settles nothing",
         _v("sale", kParty, -100, -9, -9, 0, -118, 50),
         {_key("debtors", 0, 118, kParty), _key("sales", 100, 0), _key("output_cgst", 9, 0),
          _key("output_sgst", 9, 0)}},
    };
}

class PostingRules : public testing::TestWithParam<Case>
{
};

// The table fixes the exact lines; the loop then tests rules that hold whatever the case says, so
// an expected list that is itself out of balance fails too.
TEST_P(PostingRules, GivesTheExpectedBalancedLines)
{
    const Case &c = GetParam();
    const auto lines = postingsFor(c.voucher);
    EXPECT_EQ(lines, c.expected);
    double dr = 0, cr = 0;
    for (const Posting &l : lines) {
        // Both sides may be zero, as in the zero-total sale, but a line never carries a debit and
        // a credit together.
        EXPECT_TRUE(l.debit == 0 || l.credit == 0);
        // A negative amount has to move to the other side instead of being posted with a minus:
        // the sale of -118 credits debtors 118.
        EXPECT_GE(l.debit, 0);
        EXPECT_GE(l.credit, 0);
        dr += l.debit;
        cr += l.credit;
    }
    // The sums are doubles, and paisa values such as 76.27 have no exact binary form, so a tiny
    // drift is allowed.
    EXPECT_NEAR(dr, cr, 1e-9);
}

// GoogleTest finds this by the argument's namespace, so it has to stay in the one that holds Case;
// without it a failure would print the parameter's raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// Test names may hold only letters, digits and underscores, so "zero-total sale" would have its
// hyphen and space replaced by underscores. Names must also stay unique after that: two cases that
// differ only in punctuation would clash.
std::string _caseName(const testing::TestParamInfo<Case> &param)
{
    std::string name;
    // The cast matters because isalnum is undefined for a negative char, which a non-ASCII byte
    // can be.
    for (const char *p = param.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(AllTypes, PostingRules, testing::ValuesIn(_cases()), _caseName);

// With neither a party nor a head account, postingsFor does not refuse: it still returns both
// lines, and exactly one of them has no account. A caller has to look at hasAccount() to notice
// it, since the number of lines is the usual two.
TEST(PostingRulesGaps, MoneyVoucherWithoutPartyOrHeadLeavesALineWithoutAccount)
{
    for (const char *type : {"payment_in", "payment_out"}) {
        const auto lines = postingsFor(_v(type, std::nullopt, 0, 0, 0, 0, 100));
        ASSERT_EQ(lines.size(), 2u) << type;
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const Posting &l) { return !l.hasAccount(); }), 1)
            << type;
    }
}

} // namespace

} // namespace posting_test
