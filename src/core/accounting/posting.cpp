/*
 * Turns the figures of one voucher into its double entry. postingsFor calls _byType, which picks a
 * builder by the type text; the builder rounds the figures, names each account by system key or
 * id, and sends to round-off whatever the total holds beyond taxable value and taxes. Returns are
 * built as a plain sale or purchase and then turned round. The builders may leave negative amounts
 * on a side, and postingsFor moves these across at the end, so its result is the one to write.
 */
#include "core/accounting/posting.h"

#include "core/accounting/system_keys.h"
#include "core/format/money.h"

#include <algorithm>
#include <cmath>

namespace {

enum class Side
{
    debit,
    credit
};

// Places the amount as given, even below zero, and leaves the other side at 0; postingsFor relies
// on that when it moves a negative across.
Posting _line(Side side, double amount)
{
    Posting p;
    (side == Side::debit ? p.debit : p.credit) = amount;
    return p;
}

// Leaves accountId empty on purpose, since an id would win over the key.
Posting _onKey(const char *key, Side side, double amount, std::optional<int64_t> partyId = std::nullopt,
               std::optional<QString> note = std::nullopt)
{
    Posting p = _line(side, amount);
    p.systemKey = QString::fromLatin1(key);
    p.partyId = partyId;
    p.note = std::move(note);
    return p;
}

// A line on a head account that may be missing; a missing one stays without an account so the writer refuses it.
Posting _onAccount(std::optional<int64_t> accountId, Side side, double amount)
{
    Posting p = _line(side, amount);
    p.accountId = accountId;
    return p;
}

// One money line: on the given account, or on cash when there is none.
Posting _settle(std::optional<int64_t> accountId, Side side, double amount, std::optional<QString> note = std::nullopt)
{
    if (!accountId)
        return _onKey(SystemKey::cash, side, amount, std::nullopt, std::move(note));
    Posting p = _onAccount(accountId, side, amount);
    p.note = std::move(note);
    return p;
}

// Input taxes are debited and output taxes credited. Each is rounded by itself, so the round-off
// can be worked out from the very amounts posted. A tax that rounds to 0 gives no line.
void _taxLines(const VoucherPosting &p, bool input, std::vector<Posting> &out)
{
    const double amounts[3] = {r2(p.cgst), r2(p.sgst), r2(p.igst)};
    const char *inputKeys[3] = {SystemKey::inputCgst, SystemKey::inputSgst, SystemKey::inputIgst};
    const char *outputKeys[3] = {SystemKey::outputCgst, SystemKey::outputSgst, SystemKey::outputIgst};
    for (int i = 0; i < 3; ++i) {
        if (amounts[i] == 0)
            continue;
        out.push_back(input ? _onKey(inputKeys[i], Side::debit, amounts[i])
                            : _onKey(outputKeys[i], Side::credit, amounts[i]));
    }
}

// One side of each tax line is 0, so debit plus credit is its signed amount whichever side it
// stands on.
double _taxLineSum(const std::vector<Posting> &taxLines)
{
    double sum = 0;
    for (const Posting &l : taxLines)
        sum += l.debit + l.credit;
    return r2(sum);
}

// The round-off is derived, not read: whatever the total holds beyond the taxable value and the posted taxes.
// This keeps every entry balanced even when the stored round-off disagrees with the rounded tax halves.
double _deriveRoundOff(double total, double taxable, double taxSum)
{
    return r2((total - taxable) - taxSum);
}

// Here r is what the total holds beyond taxable value and taxes. For a sale with total 105,
// taxable 100.40 and taxes of 2.51 twice, r is -0.42 and is debited, so both sides come to 105.42.
// A purchase has its total on the credit side, so invert flips the sign.
void _roundOffLines(double r, bool invert, std::vector<Posting> &out)
{
    if (invert)
        r = -r;
    if (r > 0)
        out.push_back(_onKey(SystemKey::roundOff, Side::credit, r, std::nullopt, QString::fromLatin1(kNoteRoundOff)));
    else if (r < 0)
        out.push_back(_onKey(SystemKey::roundOff, Side::debit, -r, std::nullopt, QString::fromLatin1(kNoteRoundOff)));
}

std::vector<Posting> _reversed(std::vector<Posting> lines)
{
    for (Posting &l : lines)
        std::swap(l.debit, l.credit);
    return lines;
}

// Lines under other keys stay as they are, and a line named by account id has no key to match.
void _renameKey(std::vector<Posting> &lines, const char *from, const char *to)
{
    for (Posting &l : lines)
        if (l.systemKey == QLatin1String(from))
            l.systemKey = QString::fromLatin1(to);
}

struct Figures
{
    double total = 0;   // T
    double taxable = 0; // X
    double paid = 0;    // P
};

Figures _figures(const VoucherPosting &p)
{
    // The amount paid is limited to 0..total; a negative total leaves nothing that can have been paid.
    const double paid = p.total > 0 ? std::min(std::max(p.amountPaid, 0.0), p.total) : 0.0;
    return {r2(p.total), r2(p.taxable), r2(paid)};
}

void _taxAndRoundOff(const VoucherPosting &p, const Figures &f, bool purchaseSide, std::vector<Posting> &out)
{
    // Gathered in a list of its own so that the sum covers the taxes alone, not the lines already
    // in out.
    std::vector<Posting> tax;
    _taxLines(p, purchaseSide, tax);
    const double r = _deriveRoundOff(f.total, f.taxable, _taxLineSum(tax));
    out.insert(out.end(), tax.begin(), tax.end());
    _roundOffLines(r, purchaseSide, out);
}

// What was paid against a bill as it was saved, by settle(account, amount): each payment line that is not
// nothing, else the voucher's amount paid through its payment account.
template <class Settle> void _paidAgainstBill(const VoucherPosting &p, const Figures &f, const Settle &settle)
{
    // Any split line, even one of 0, sets amountPaid aside. Split amounts are used as given and
    // are not limited to the total.
    if (p.paymentLines.empty()) {
        if (f.paid > 0)
            settle(p.paymentAccountId, f.paid);
        return;
    }
    for (const PaymentLine &line : p.paymentLines) {
        const double amount = r2(line.amount);
        if (amount != 0)
            settle(line.accountId, amount);
    }
}

// With a party, the full total is first debited to debtors and payments are then taken off: total
// 1180 with 500 paid leaves 680 owing in the party's ledger. Without a party, the payment account
// or cash takes the whole total.
std::vector<Posting> _sale(const VoucherPosting &p)
{
    const Figures f = _figures(p);
    std::vector<Posting> out;
    if (p.partyId)
        out.push_back(_onKey(SystemKey::debtors, Side::debit, f.total, p.partyId));
    else
        out.push_back(_settle(p.paymentAccountId, Side::debit, f.total));
    out.push_back(_onKey(SystemKey::sales, Side::credit, f.taxable));
    _taxAndRoundOff(p, f, false, out);
    // The money line above has already settled the whole total, so a payment pair here would count
    // the money twice.
    if (!p.partyId)
        return out;
    const QString note = QString::fromLatin1(kNoteReceivedAgainstBill);
    _paidAgainstBill(p, f, [&](std::optional<int64_t> account, double amount) {
        out.push_back(_settle(account, Side::debit, amount, note));
        out.push_back(_onKey(SystemKey::debtors, Side::credit, amount, p.partyId));
    });
    return out;
}

// Mirrors _sale with the sides exchanged, except that the note goes on the party's line here and
// on the money line there.
std::vector<Posting> _purchase(const VoucherPosting &p)
{
    const Figures f = _figures(p);
    std::vector<Posting> out;
    out.push_back(_onKey(SystemKey::purchases, Side::debit, f.taxable));
    _taxAndRoundOff(p, f, true, out);
    if (p.partyId)
        out.push_back(_onKey(SystemKey::creditors, Side::credit, f.total, p.partyId));
    else
        out.push_back(_settle(p.paymentAccountId, Side::credit, f.total));
    if (!p.partyId)
        return out;
    const QString note = QString::fromLatin1(kNotePaidAgainstBill);
    _paidAgainstBill(p, f, [&](std::optional<int64_t> account, double amount) {
        out.push_back(_onKey(SystemKey::creditors, Side::debit, amount, p.partyId, note));
        out.push_back(_settle(account, Side::credit, amount));
    });
    return out;
}

// The sale and purchase rules read none of the cleared fields. The amount paid and the split lines
// are kept, so money settled against a return is turned round with the rest.
VoucherPosting _asPlain(const VoucherPosting &p, const char *type)
{
    VoucherPosting plain = p;
    plain.type = QString::fromLatin1(type);
    plain.accountId = std::nullopt;
    plain.labourCost = 0;
    plain.overheadCost = 0;
    return plain;
}

// Posts the total alone: taxable value, taxes and split lines are not read. A party takes
// precedence over the head account.
std::vector<Posting> _paymentIn(const VoucherPosting &p)
{
    const double t = r2(p.total);
    std::vector<Posting> out;
    out.push_back(_settle(p.paymentAccountId, Side::debit, t));
    if (p.partyId)
        out.push_back(_onKey(SystemKey::debtors, Side::credit, t, p.partyId));
    else
        out.push_back(_onAccount(p.accountId, Side::credit, t));
    return out;
}

std::vector<Posting> _paymentOut(const VoucherPosting &p)
{
    const double t = r2(p.total);
    std::vector<Posting> out;
    if (p.partyId)
        out.push_back(_onKey(SystemKey::creditors, Side::debit, t, p.partyId));
    else
        out.push_back(_onAccount(p.accountId, Side::debit, t));
    out.push_back(_settle(p.paymentAccountId, Side::credit, t));
    return out;
}

// For expenses, other income and production the payment account comes before the party.
Posting _moneyOrParty(const VoucherPosting &p, const char *partyKey, Side side, double amount)
{
    // A chosen payment account takes the whole amount even when a party is named, and then no line
    // carries the party.
    if (p.paymentAccountId)
        return _onAccount(p.paymentAccountId, side, amount);
    if (p.partyId)
        return _onKey(partyKey, side, amount, p.partyId);
    return _onKey(SystemKey::cash, side, amount);
}

// The total is credited in one line, and amountPaid and the split lines are not read. The entry
// balances because the round-off is derived from the same rounded figures.
std::vector<Posting> _expense(const VoucherPosting &p)
{
    const Figures f = _figures(p);
    std::vector<Posting> out;
    out.push_back(p.accountId ? _onAccount(p.accountId, Side::debit, f.taxable)
                              : _onKey(SystemKey::purchases, Side::debit, f.taxable));
    _taxAndRoundOff(p, f, true, out);
    out.push_back(_moneyOrParty(p, SystemKey::creditors, Side::credit, f.total));
    return out;
}

std::vector<Posting> _income(const VoucherPosting &p)
{
    const Figures f = _figures(p);
    std::vector<Posting> out;
    out.push_back(_moneyOrParty(p, SystemKey::debtors, Side::debit, f.total));
    out.push_back(p.accountId ? _onAccount(p.accountId, Side::credit, f.taxable)
                              : _onKey(SystemKey::sales, Side::credit, f.taxable));
    _taxAndRoundOff(p, f, false, out);
    return out;
}

std::vector<Posting> _production(const VoucherPosting &p)
{
    const double labour = r2(p.labourCost);
    const double overhead = r2(p.overheadCost);
    // Adds the rounded parts so that the credit equals the debits: 10.004 and 10.004 post as 10.00
    // each and 20.00 together, whereas rounding their raw sum would give 20.01.
    const double head = r2(labour + overhead);
    std::vector<Posting> out;
    if (head == 0)
        return out;
    if (labour != 0)
        out.push_back(_onKey(SystemKey::directLabour, Side::debit, labour));
    if (overhead != 0)
        out.push_back(_onKey(SystemKey::factoryOverheads, Side::debit, overhead));
    out.push_back(_moneyOrParty(p, SystemKey::creditors, Side::credit, head));
    return out;
}

std::vector<Posting> _byType(const VoucherPosting &p)
{
    const QString &t = p.type;
    if (t == QLatin1String("sale"))
        return _sale(p);
    if (t == QLatin1String("purchase"))
        return _purchase(p);
    if (t == QLatin1String("sales_return")) {
        // Swapping every line keeps the entry balanced. The taxes stay on the output keys, now
        // debited, so a return lowers the output tax instead of adding input tax.
        auto lines = _reversed(_sale(_asPlain(p, "sale")));
        _renameKey(lines, SystemKey::sales, SystemKey::salesReturn);
        return lines;
    }
    if (t == QLatin1String("purchase_return")) {
        auto lines = _reversed(_purchase(_asPlain(p, "purchase")));
        _renameKey(lines, SystemKey::purchases, SystemKey::purchaseReturn);
        return lines;
    }
    if (t == QLatin1String("payment_in"))
        return _paymentIn(p);
    if (t == QLatin1String("payment_out"))
        return _paymentOut(p);
    if (t == QLatin1String("expense"))
        return _expense(p);
    if (t == QLatin1String("income"))
        return _income(p);
    if (t == QLatin1String("production"))
        return _production(p);
    // An unknown type is not an error; it yields no lines.
    return {};
}

} // namespace

std::vector<Posting> postingsFor(const VoucherPosting &p)
{
    std::vector<Posting> lines = _byType(p);
    // A negative figure (a voucher with a negative total or split line) is written as a positive amount on the
    // other side, so every stored line keeps one side at 0 and no amount below 0; the entry balances either way.
    for (Posting &l : lines) {
        // The other side holds 0 at this point, so overwriting it loses nothing: a debit of -100
        // becomes a credit of 100.
        if (l.debit < 0) {
            l.credit = -l.debit;
            l.debit = 0;
        } else if (l.credit < 0) {
            l.debit = -l.credit;
            l.credit = 0;
        }
        l.debit += 0.0; // turns a -0.0 into 0.0
        l.credit += 0.0;
    }
    return lines;
}
