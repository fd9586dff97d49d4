// The invoice form's state: its tax and totals, its payment modes, the texts that follow it, how it is filled
// from a saved invoice or an order document, and the rows and change list a save writes.
#include "services/vouchers/voucher_form_model_worker.h"

#include "core/format/format.h"
#include "core/format/money.h"
#include "core/format/typed_number.h"
#include "core/gst/gst_states.h"
#include "core/settings/settings_readers.h"
#include "core/vouchers/amount_paid.h"
#include "services/documents/document_rows.h"
#include "services/vouchers/return_credit.h"

#include <algorithm>
#include <cmath>

namespace {

// Holds the state of one invoice and derives its figures on demand, so a change to the lines,
// party or discount needs a fresh compute. Its result feeds totalsRows, lineRows and editChanges,
// and its grand total is handed back to the payment methods, which never compute it themselves.
// Amounts stay as typed texts until payment, comboTotal or resolveComboLines reads them.
// applySaved replaces the state with a stored voucher and sets loaded, which turns the form into
// an edit, while applyPrefill adds an order document's lines to a new one. For a split payment,
// resolveComboLines must run before payment, which takes its lines.
const QString kMinus = QString(QChar(0x2212));

// A key that is absent gives none, while a key stored with an empty text gives that empty text;
// callers see the difference.
std::optional<QString> _setting(const SettingsMap &settings, const char *key)
{
    const auto found = settings.constFind(QString::fromLatin1(key));
    if (found == settings.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace

// ----- the form -----

VoucherForm::VoucherForm(QString t, QDateTime now) : type(std::move(t)), date(std::move(now)) {}

bool VoucherForm::isReturn() const
{
    return type == QLatin1String("sales_return") || type == QLatin1String("purchase_return");
}

// Decides the catalogue price, the party kind, the tax rule and several captions, so a new type
// that sells must be added here. A type not named here counts as buying.
bool VoucherForm::sellSide() const
{
    return type == QLatin1String("sale") || type == QLatin1String("sales_return");
}

QString VoucherForm::title() const
{
    return VoucherTypeDefaults::titleFor(type);
}

QString VoucherForm::partyKind() const
{
    return sellSide() ? QStringLiteral("customer") : QStringLiteral("supplier");
}

// On the buying side tax is counted whatever the business's own registration is. On the selling
// side a regular registration is required, so a composition or unregistered business gets 0 on its
// lines.
bool VoucherForm::chargesTax(const SettingsMap &settings) const
{
    if (!sellSide())
        return true;
    return businessRegistrationType(settings) == GstRegistrationType::regular;
}

SupplyType VoucherForm::supplyType(const SettingsMap &settings) const
{
    // Without a party both buyer details are passed as none, and the decision is left to
    // supplyTypeFor.
    return supplyTypeFor(party ? party->gstin : std::nullopt, party ? party->stateCode : std::nullopt,
                         _setting(settings, "gstin"), _setting(settings, "state_code"));
}

std::vector<GstLineInput> VoucherForm::lineInputs(const SettingsMap &settings) const
{
    const bool tax = chargesTax(settings);
    std::vector<GstLineInput> inputs;
    inputs.reserve(lines.size());
    // One input goes in for each line, in the same order, because lineRows later matches results
    // to lines by index.
    for (const FormLine &l : lines)
        inputs.push_back({l.qty, l.rate, tax ? l.item.gstRate : 0.0, l.discountPct});
    return inputs;
}

GstInvoiceResult VoucherForm::compute(const SettingsMap &settings) const
{
    const std::vector<GstLineInput> inputs = lineInputs(settings);
    const SupplyType supply = supplyType(settings);
    // Read through invoiceDiscount() rather than from discountValue, since a return may still be
    // following its source's discount.
    const InvoiceDiscount discount = invoiceDiscount();
    return withSourceCharges(*this, inputs, supply, computeInvoice(inputs, supply, discount.value, discount.isPercent));
}

double VoucherForm::collectible(double grandTotal) const
{
    if (!isSale())
        return grandTotal;
    // With a total of 1000 and 300 applied, 700 is left to collect; with 1200 applied the outer
    // limit gives 0. The inner limit keeps a negative applied amount from raising the figure above
    // the total.
    return std::max(0.0, std::min(grandTotal - appliedReturnAmount, grandTotal));
}

std::vector<TotalsRow> VoucherForm::totalsRows(const GstInvoiceResult &r, bool interState, bool tax) const
{
    std::vector<TotalsRow> rows;
    const bool discounted = r.invoiceDiscount > 0;
    // Without an invoice discount the gross is already the taxable value, so the label says so.
    // With a discount that claim moves to the "Taxable value" row below.
    rows.push_back({!discounted && tax ? QStringLiteral("Subtotal (taxable)") : QStringLiteral("Subtotal"), inr(r.gross)});
    if (discounted) {
        QString label = QStringLiteral("Discount");
        if (const InvoiceDiscount discount = invoiceDiscount(); discount.isPercent)
            label += QStringLiteral(" (") + fmtNum(discount.value) + QStringLiteral("%)");
        rows.push_back({label, kMinus + QLatin1Char(' ') + inr(r.invoiceDiscount)});
        rows.push_back({tax ? QStringLiteral("Taxable value") : QStringLiteral("After discount"), inr(r.taxableValue)});
    }
    if (tax) {
        if (interState) {
            rows.push_back({QStringLiteral("IGST"), inr(r.igst)});
        } else {
            rows.push_back({QStringLiteral("CGST"), inr(r.cgst)});
            rows.push_back({QStringLiteral("SGST"), inr(r.sgst)});
        }
    }
    // inr gets the size and the sign is added in front, so a round off of -0.40 shows the same
    // minus character as the discount row.
    if (r.roundOff != 0)
        rows.push_back({QStringLiteral("Round off"),
                        r.roundOff > 0 ? QStringLiteral("+") + inr(r.roundOff) : kMinus + inr(std::fabs(r.roundOff))});
    rows.push_back({QStringLiteral("Total"), inr(r.grandTotal), true});
    // Half a paisa is the threshold, so a leftover of floating-point arithmetic does not bring up
    // the two extra rows.
    if (isSale() && party && appliedReturnAmount > 0.005) {
        rows.push_back({QStringLiteral("Applied: Sales Return ") + appliedReturnLabel.value_or(QString()),
                        kMinus + QLatin1Char(' ') + inr(appliedReturnAmount)});
        rows.push_back({QStringLiteral("Balance to collect"), inr(collectible(r.grandTotal)), true});
    }
    return rows;
}

QString VoucherForm::discountButtonText() const
{
    return invoiceDiscount().value > 0 ? QStringLiteral("Edit invoice discount") : QStringLiteral("Add invoice discount");
}

SupplyNotice VoucherForm::supplyNotice(const SettingsMap &settings) const
{
    const std::optional<QString> seller = sellerStateCode(settings);
    // Tested before the party, so the warning appears even on an empty form. The notices further
    // down need the seller's state for their text.
    if (!seller)
        return {SupplyNotice::stateNotSet, QStringLiteral("Your state is not set")};
    if (!party || !chargesTax(settings))
        return {};
    const QString sellerName = gstStateName(*seller).value_or(*seller);
    if (supplyType(settings) == SupplyType::interState) {
        // A party without a state code, or with one that gstStateName does not know, is shown as
        // "other state" rather than left blank.
        std::optional<QString> partyState;
        if (party->stateCode)
            partyState = gstStateName(party->stateCode->trimmed());
        return {SupplyNotice::interState, QStringLiteral("Inter-state supply (") + sellerName + QStringLiteral(" → ") +
                                              partyState.value_or(QStringLiteral("other state")) +
                                              QStringLiteral(") — IGST applies")};
    }
    return {SupplyNotice::intraState, QStringLiteral("Local supply within ") + sellerName + QStringLiteral(" — CGST + SGST")};
}

std::optional<std::pair<QString, QString>> VoucherForm::issuedAsCard(const SettingsMap &settings) const
{
    if (!isSale() || chargesTax(settings))
        return std::nullopt;
    // chargesTax has already ruled out a regular registration here, so what is not composition is
    // treated as not registered.
    if (businessRegistrationType(settings) == GstRegistrationType::composition)
        return std::pair{QStringLiteral("BILL OF SUPPLY"),
                         QStringLiteral("No GST is charged — composition scheme. Change this in Business Profile.")};
    return std::pair{QStringLiteral("BILL"),
                     QStringLiteral("No GST is charged — not GST registered. Change this in Business Profile.")};
}

double VoucherForm::cataloguePrice(const Item &item) const
{
    return sellSide() ? item.salePrice : item.purchasePrice;
}

LineAddition VoucherForm::addPickedItem(const Item &item)
{
    // Nothing is added yet: the caller has to open the grid and bring the lines in itself. Adding
    // one here would leave a line that still awaits its variant.
    if (item.hasVariants)
        return LineAddition::variantGrid;
    FormLine line{item};
    line.qty = 1;
    line.rate = cataloguePrice(item);
    line.description = item.description;
    line.unitCode = item.unit;
    lines.push_back(std::move(line));
    return LineAddition::added;
}

LineAddition VoucherForm::addScannedItem(const Item &item)
{
    if (item.hasVariants)
        return LineAddition::variantGrid;
    // A repeated scan raises the quantity of the first line with this item and no variant, which
    // keeps its rate and discount. Three scans of a new item give one line with quantity 3,
    // whereas picking it three times gives three lines.
    for (FormLine &line : lines) {
        if (line.item.id == item.id && !line.itemVariantId) {
            line.qty += 1;
            return LineAddition::merged;
        }
    }
    return addPickedItem(item);
}

void VoucherForm::removeLine(int index)
{
    if (index >= 0 && index < int(lines.size()))
        lines.erase(lines.begin() + index);
}

std::optional<int> VoucherForm::lineAwaitingVariant() const
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].awaitsVariant())
            return int(i);
    return std::nullopt;
}

void VoucherForm::replaceLine(int index, std::vector<FormLine> replacements)
{
    // An index outside the list changes nothing. A valid index with an empty replacement list
    // simply removes the line.
    if (index < 0 || index >= int(lines.size()))
        return;
    lines.erase(lines.begin() + index);
    // After the erase, the same index is the gap the old line left, so the new lines land there
    // and later lines keep their order. The replacements are moved from, which is fine because the
    // vector was taken by value.
    lines.insert(lines.begin() + index, std::make_move_iterator(replacements.begin()),
                 std::make_move_iterator(replacements.end()));
}

void VoucherForm::setMoneyAccounts(std::vector<Account> accounts)
{
    moneyAccounts = std::move(accounts);
    // Fills in a default when no account is chosen yet; an earlier choice stays, even if the new
    // list does not contain it.
    if (!moneyAccountId && !moneyAccounts.empty())
        moneyAccountId = moneyAccounts.front().id;
}

std::optional<int64_t> VoucherForm::cashAccountId() const
{
    // Cash is recognised by its system key, not by its name, so renaming the account does no harm.
    // bankAccounts uses the same key to leave it out.
    for (const Account &a : moneyAccounts)
        if (a.systemKey == QLatin1String("cash"))
            return a.id;
    return std::nullopt;
}

std::vector<Account> VoucherForm::bankAccounts() const
{
    std::vector<Account> out;
    for (const Account &a : moneyAccounts)
        if (a.systemKey != QLatin1String("cash"))
            out.push_back(a);
    return out;
}

std::vector<Account> VoucherForm::visibleMoneyAccounts() const
{
    // Without a party the pay mode is ignored and the whole list is offered.
    if (!party)
        return moneyAccounts;
    if (payMode == QLatin1String("bank"))
        return bankAccounts();
    // Cash mode needs no picker, because choosePayMode has already selected the cash account if
    // there is one.
    if (payMode == QLatin1String("cash"))
        return {};
    return moneyAccounts;
}

void VoucherForm::choosePayMode(const QString &mode, double grandTotal)
{
    payMode = mode;
    if (mode == QLatin1String("credit")) {
        // Clearing the text also lets a later switch to cash or bank fill in the full collectible
        // amount again.
        paid.clear();
        return;
    }
    if (mode == QLatin1String("combo")) {
        // Rows are seeded once, so a split typed earlier survives a visit to another mode. On a
        // sale with a total of 1180 and 180 of return applied, the first row is cash with
        // "1000.00".
        if (comboRows.empty())
            comboRows.push_back({cashAccountId(), twoDecimals(collectible(grandTotal))});
        return;
    }
    if (mode == QLatin1String("cash")) {
        if (const std::optional<int64_t> cash = cashAccountId())
            moneyAccountId = cash;
    } else if (mode == QLatin1String("bank")) {
        const std::vector<Account> banks = bankAccounts();
        // A bank that is already chosen is kept; the first one is taken when the current choice is
        // cash, missing or not in the list.
        const bool chosenIsBank = std::any_of(banks.begin(), banks.end(),
                                              [&](const Account &a) { return moneyAccountId == a.id; });
        if (!banks.empty() && !chosenIsBank)
            moneyAccountId = banks.front().id;
    }
    // A partial amount already typed survives switching between cash and bank, as just a blank
    // field is filled.
    if (paid.isEmpty())
        paid = twoDecimals(collectible(grandTotal));
}

void VoucherForm::addComboRow()
{
    ComboRow row;
    // Offers the first account that no row uses yet, so adding rows walks through the accounts in
    // list order.
    for (const Account &a : moneyAccounts) {
        const bool used = std::any_of(comboRows.begin(), comboRows.end(),
                                      [&](const ComboRow &r) { return r.accountId == a.id; });
        if (!used) {
            row.accountId = a.id;
            break;
        }
    }
    // When all accounts are in use the new row repeats the first one. With no accounts at all it
    // stays without one, and resolveComboLines refuses it once it carries an amount.
    if (!row.accountId && !moneyAccounts.empty())
        row.accountId = moneyAccounts.front().id;
    comboRows.push_back(row);
}

void VoucherForm::removeComboRow(int index)
{
    if (index >= 0 && index < int(comboRows.size()))
        comboRows.erase(comboRows.begin() + index);
}

// A plain running sum over the rows, including those resolveComboLines would refuse, so it must
// not stand in for that check.
double VoucherForm::comboTotal() const
{
    double sum = 0;
    for (const ComboRow &r : comboRows)
        sum += typedtext::parseAmount(r.amount).value;
    return sum;
}

ComboResolution VoucherForm::resolveComboLines(double grandTotal) const
{
    ComboResolution out;
    double sum = 0;
    for (const ComboRow &r : comboRows) {
        const double amount = typedtext::parseAmount(r.amount).value;
        // Skipped before the account check, so a blank row that was added but never filled in does
        // not block the save.
        if (amount == 0)
            continue;
        if (amount < 0 || !r.accountId) {
            // Earlier rows may already be collected; they are dropped so that a refusal never
            // comes with part of a payment.
            out.lines.clear();
            out.refusal = amount < 0 ? QStringLiteral("Split amounts cannot be negative")
                                     : QStringLiteral("Pick an account for every Split line with an amount");
            return out;
        }
        out.lines.push_back({*r.accountId, amount});
        sum += amount;
    }
    // The tolerance of half a paisa absorbs rounding noise in the sum. Against a total of 1000,
    // rows of 600.00 and 400.01 are refused, while 600 and 300 pass, since a split may fall short
    // of the total.
    if (sum - grandTotal > 0.005) {
        out.lines.clear();
        out.refusal = QStringLiteral("The Split lines add up to more than the invoice total");
    }
    return out;
}

void VoucherForm::applyDiscount(const QString &text, bool isPercent)
{
    double v = isPercent ? typedtext::parseQuantity(text).value : typedtext::parseAmount(text).value;
    // A percentage of 120 becomes 100 and a negative entry becomes 0. An amount has no upper limit
    // at this point, because the invoice total is not known here.
    v = isPercent ? std::clamp(v, 0.0, 100.0) : std::max(v, 0.0);
    // Confirming the dialog without a change must not cut a return loose from its source, or its
    // lines would no longer be credited as the source charged them.
    if (followsSourceDiscount && keepsSourceDiscount(*this, v, isPercent))
        return;
    // From here on the form's own two discount fields count. sourceDiscount is left in place, and
    // this flag alone decides whether it is used.
    followsSourceDiscount = false;
    discountValue = v;
    discountIsPercent = isPercent;
}

QString VoucherForm::partyButtonText() const
{
    if (party)
        return party->name;
    if (isSale())
        return QStringLiteral("Cash Sale (no party)");
    return type == QLatin1String("sales_return") ? QStringLiteral("Select customer") : QStringLiteral("Select supplier");
}

QString VoucherForm::numberHelp(NumberingMode mode) const
{
    // Tested first, since an issued number stays fixed whichever numbering mode is set now.
    if (isEdit())
        return QStringLiteral("The number never changes once issued.");
    if (mode == NumberingMode::manual)
        return QStringLiteral("Letters allowed — GJ/26-27/105 works");
    return isSale() ? QStringLiteral("Numbered automatically. Change this in Business Profile.")
                    : QStringLiteral("Numbered automatically. Change this in Numbering Series.");
}

QString VoucherForm::saveCaption(double grandTotal) const
{
    if (isEdit())
        return QStringLiteral("Save changes — ") + inr(grandTotal);
    return QStringLiteral("Save ") + title() + QStringLiteral(" — ") + inr(grandTotal);
}

QString VoucherForm::amountLabel() const
{
    return sellSide() ? QStringLiteral("Received now") : QStringLiteral("Paid now");
}

QString VoucherForm::amountHelp() const
{
    // A sale without a party is received in full; any other type needs its party before it is saved, and a
    // blank amount then leaves the whole bill on that party's account.
    if (!party)
        return isSale() ? QStringLiteral("Received in full \u2014 select a customer to leave a balance")
                        : QStringLiteral("Leave blank for full credit");
    return QStringLiteral("Partial amounts leave the rest on the ") +
           (sellSide() ? QStringLiteral("customer's") : QStringLiteral("supplier's")) + QStringLiteral(" account");
}

QString VoucherForm::accountLabel() const
{
    return sellSide() ? QStringLiteral("Received into") : QStringLiteral("Paid from");
}

// payment relies on this too: an amount typed into a field that is no longer shown is not counted.
bool VoucherForm::showsAmountField() const
{
    return !party || payMode == QLatin1String("cash") || payMode == QLatin1String("bank");
}

std::pair<double, std::optional<int64_t>> VoucherForm::payment(const ComboResolution &resolved, double grandTotal) const
{
    double amount = 0;
    std::optional<int64_t> account;
    // A split counts when there is a party. If the party is removed while the mode is still
    // "combo", the single amount and account are used instead.
    if (party && payMode == QLatin1String("combo")) {
        for (const PaymentLine &l : resolved.lines)
            amount += l.amount;
        if (!resolved.lines.empty()) {
            account = resolved.lines.front().accountId;
            for (const PaymentLine &l : resolved.lines)
                if (l.accountId != *account)
                    account.reset();
        }
    } else {
        // An amount is read only while its field is shown: a Credit invoice with a party has none, whatever
        // was typed before the party was chosen.
        if (showsAmountField())
            amount = typedtext::parseAmount(paid).value;
        // Returned even when the amount is 0, as on a credit invoice, so an account alone does not
        // mean that money was paid.
        account = moneyAccountId;
    }
    // A sale without a party has no one to owe the rest: it is received in full, as its posting takes it.
    if (!party && isSale())
        amount = grandTotal;
    // Typing 1500 on a bill of 1180 gives 1180, and a negative entry gives 0.
    amount = std::max(0.0, std::min(amount, grandTotal));
    return {r2(amount), account};
}

// Overwrites the form from a stored invoice. The order matters: the money accounts must be in
// place before the pay mode is worked out, and the lines before the form is bound to a return's
// source.
void VoucherForm::applySaved(const invoiceform::SavedInvoice &saved)
{
    const Voucher &v = saved.voucher;
    type = v.type;
    loaded = v;
    numberSeeded = true;
    party = saved.party;
    sourceVoucherId = v.sourceVoucherId;
    sourceLabel = saved.sourceLabel;
    date = v.date;
    docNo = printedDocNo(v.number, VoucherTypeDefaults::prefixFor(v.type), v.docNo);
    // What the books take as paid: a sale without a party stored by an older version with 0 reopens paid in full.
    const double paidAsRead = amountPaidOf(v);
    // Less than half a paisa counts as nothing paid and leaves the field blank; the same limit
    // selects credit mode below, so the two agree.
    paid = std::fabs(paidAsRead) < 0.005 ? QString() : twoDecimals(paidAsRead);
    notes = v.notes.value_or(QString());
    // Assigned directly instead of through setMoneyAccounts, which would pick a default account.
    // The voucher's own account, or its absence, has to stand.
    moneyAccounts = saved.moneyAccounts;
    moneyAccountId = v.paymentAccountId;
    if (std::fabs(paidAsRead) < 0.005)
        payMode = QStringLiteral("credit");
    else if (!v.paymentAccountId || v.paymentAccountId == cashAccountId())
        payMode = QStringLiteral("cash");
    else
        payMode = QStringLiteral("bank");
    comboRows.clear();
    // Stored split payments override the mode guessed from the single account.
    if (!saved.payments.empty()) {
        payMode = QStringLiteral("combo");
        for (const PaymentLine &p : saved.payments)
            comboRows.push_back({p.accountId, twoDecimals(p.amount)});
    }
    supplierInvoiceNo = v.supplierInvoiceNo.value_or(QString());
    supplierInvoiceDate = v.supplierInvoiceDate;
    discountIsPercent = v.discountType == QLatin1String("percent");
    discountValue = v.discountValue;
    // Cleared first, so a form that is filled a second time does not carry over the discount of an
    // earlier source.
    sourceDiscount.reset();
    followsSourceDiscount = false;
    if (saved.adjustment) {
        appliedReturnId = saved.adjustment->returnVoucherId;
        appliedReturnLabel = saved.adjustmentLabel;
        appliedReturnAmount = saved.adjustment->amount;
    } else {
        appliedReturnId.reset();
        appliedReturnLabel.reset();
        appliedReturnAmount = 0;
    }
    lines.clear();
    loadedLineSummaries.clear();
    for (const invoiceform::SavedInvoiceLine &s : saved.lines) {
        FormLine line = FormLine::fromSaved(s);
        // Taken before the line is moved into the list, as the moved-from line no longer has
        // dependable texts.
        loadedLineSummaries << line.summary();
        lines.push_back(std::move(line));
    }
    // Comes after the resets and the line loop, which would otherwise wipe whatever it had set on
    // the discount or the lines.
    if (saved.returnSource)
        bindToSource(*this, saved);
    // The fallback word must match the one in editChanges, or an unchanged sale without a party
    // would be listed as a change of party.
    loadedPartyLabel = party ? party->name : QStringLiteral("Cash");
}

VoucherPrefill prefillFromDocument(const DocumentForEdit &document)
{
    VoucherPrefill prefill;
    prefill.partyId = document.voucher.partyId;
    prefill.sourceVoucherId = document.voucher.id;
    prefill.notes = document.voucher.notes;
    // The values are matched by position to the fields of VoucherPrefillLine. Quantity, rate and
    // discount are all doubles, so swapping them would still compile.
    for (const auto &[line, item] : document.lines)
        prefill.lines.push_back(
            VoucherPrefillLine{line.description, line.discountPct, line.itemId, line.qty, line.rate, line.unitCode});
    return prefill;
}

// Lines are appended to those already there, and the party is replaced even when none is given.
// Notes are kept if the document has none.
void VoucherForm::applyPrefill(const VoucherPrefill &prefill, const std::optional<Party> &p,
                               const std::vector<Item> &items)
{
    party = p;
    prefillSourceId = prefill.sourceVoucherId;
    if (prefill.notes)
        notes = *prefill.notes;
    for (const VoucherPrefillLine &pl : prefill.lines) {
        const auto found = std::find_if(items.begin(), items.end(), [&](const Item &i) { return i.id == pl.itemId; });
        // A line whose item was not handed in is left out without a message, so the caller must
        // load the items for all the lines.
        if (found == items.end())
            continue;
        FormLine line{*found};
        line.qty = pl.qty;
        // The document's rate is kept, not today's catalogue price. An item with variants comes in
        // without one, and lineAwaitingVariant then reports the line.
        line.rate = pl.rate;
        line.discountPct = pl.discountPct;
        line.description = pl.description;
        line.unitCode = pl.unitCode && !pl.unitCode->isEmpty() ? *pl.unitCode : found->unit;
        lines.push_back(std::move(line));
    }
}

// Needs a result computed from the lines as they stand now. The tax flag must also agree with the
// one compute used, or a row's rate would contradict its tax amounts.
std::vector<VoucherLinesChanges> VoucherForm::lineRows(const GstInvoiceResult &result, bool tax) const
{
    std::vector<VoucherLinesChanges> rows;
    rows.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const FormLine &l = lines[i];
        // Matched by index; at() throws if the result has fewer lines than the form, instead of
        // reading past the end.
        const GstLineResult &g = result.lines.at(i);
        const double factor = l.unitFactor();
        VoucherLinesChanges row =
            VoucherLinesChanges::insert(0, l.item.id, l.qty, l.rate, g.taxableValue, lineAmount(g));
        row.description = l.description;
        row.discountPct = l.discountPct;
        row.gstRate = tax ? l.item.gstRate : 0.0;
        row.cgst = g.cgst;
        row.sgst = g.sgst;
        row.igst = g.igst;
        row.unitCode = std::optional<QString>(l.unitCode);
        row.unitFactor = std::optional<double>(factor);
        // Two boxes at a factor of 12 are stored as quantity 2 with a base quantity of 24, while
        // the rate stays per box.
        row.baseQty = std::optional<double>(l.qty * factor);
        row.itemVariantId = l.itemVariantId;
        rows.push_back(row);
    }
    return rows;
}

// Compares the form with the voucher as loaded and returns an object of old and new texts by
// label. A new invoice gives an empty object, as does an edit that changes none of these texts.
nlohmann::ordered_json VoucherForm::editChanges(const GstInvoiceResult &result, double amountPaid) const
{
    nlohmann::ordered_json changes = nlohmann::ordered_json::object();
    if (!loaded)
        return changes;
    const Voucher &v = *loaded;
    // Works on the printed texts, so a difference too small to show is not listed. The ordered
    // object keeps the entries in the order of the calls below.
    const auto add = [&](const QString &label, const QString &before, const QString &after) {
        if (before != after)
            changes[label.toStdString()] = {{"old", before.toStdString()}, {"new", after.toStdString()}};
    };
    // A missing date becomes an empty text, so setting or clearing the bill date shows up as a
    // change.
    const auto dateText = [](const std::optional<QDateTime> &d) { return d ? dmy(*d) : QString(); };
    QStringList summaries;
    for (const FormLine &l : lines)
        summaries << l.summary();
    add(QStringLiteral("Party"), loadedPartyLabel, party ? party->name : QStringLiteral("Cash"));
    add(QStringLiteral("Date"), dmy(v.date), dmy(date));
    add(QStringLiteral("Total"), inr(v.total), inr(result.grandTotal));
    add(QStringLiteral("Discount"), inr(v.discount), inr(result.invoiceDiscount));
    // Compared with what the books took as paid, not the stored figure: an older walk-in sale stored with 0 was
    // read as paid in full, so saving it unchanged changes nothing.
    add(sellSide() ? QStringLiteral("Received") : QStringLiteral("Paid"), inr(amountPaidOf(v)), inr(amountPaid));
    add(QStringLiteral("Notes"), v.notes.value_or(QString()), notes.trimmed());
    if (isPurchase()) {
        add(QStringLiteral("Supplier invoice no."), v.supplierInvoiceNo.value_or(QString()), supplierInvoiceNo.trimmed());
        add(QStringLiteral("Supplier bill date"), dateText(v.supplierInvoiceDate), dateText(supplierInvoiceDate));
    }
    // The lines are compared as one joined text: changing one line lists them all, before and
    // after, and a different order counts as a change too.
    add(QStringLiteral("Items"), loadedLineSummaries.join(QStringLiteral("; ")), summaries.join(QStringLiteral("; ")));
    return changes;
}
