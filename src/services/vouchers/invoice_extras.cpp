/*
 * Builds the texts and values behind the invoice form's extras from what callers pass in, with no
 * query or widget of its own. The functions that change anything write into the VoucherForm handed
 * to them, and the save later reads the fields they set. A return goes from ticked positions
 * through linesFromSource to applySource; a sale's credit goes from applyReturnCap through the
 * amount field's text to applyReturn. The grid runs from build, through the typed texts and
 * cellsToAdd, to keysOf and finally lineFor, once the caller has a variant id for each cell.
 * Amounts shown in an editable field are recognised by their text when read back, so writer and
 * reader must format alike.
 */
#include "services/vouchers/invoice_extras.h"

#include "core/accounting/financial_year.h"
#include "core/format/format.h"
#include "core/format/money.h"
#include "core/profile/business_profile.h"
#include "core/format/typed_number.h"
#include "core/invoice/numbering.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "services/vouchers/return_credit.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kDot = QStringLiteral(" · ");

} // namespace

// ----- a return copied from its source invoice -----

QString sourceTypeOf(const VoucherForm &form)
{
    // Every type but "purchase_return" gives "sale", so the callers that compare with "sale" have
    // just two cases to word.
    return form.type == QLatin1String("purchase_return") ? QStringLiteral("purchase") : QStringLiteral("sale");
}

QString sourcePickerHint(const VoucherForm &form)
{
    return sourceTypeOf(form) == QLatin1String("sale") ? QStringLiteral("Select sales invoice")
                                                        : QStringLiteral("Select purchase voucher");
}

QString sourceButtonText(const VoucherForm &form)
{
    // Goes by the label, not the source id; applySource sets both together.
    if (form.sourceLabel)
        return QStringLiteral("Copied from ") + *form.sourceLabel + QStringLiteral(" — click to change");
    return sourceTypeOf(form) == QLatin1String("sale") ? QStringLiteral("Select source sales invoice (optional)")
                                                        : QStringLiteral("Select source purchase voucher (optional)");
}

QString printedNumberOf(const Voucher &voucher)
{
    // The prefix comes from the type's defaults because no settings reach this function;
    // samePurchaseText hands its settings to printedNumber instead.
    return printedDocNo(voucher.number, VoucherTypeDefaults::prefixFor(voucher.type), voucher.docNo);
}

QString sourceSubtitle(const Voucher &voucher, const QHash<qint64, QString> &partyNames)
{
    QStringList parts;
    if (voucher.partyId) {
        // A party id missing from the hash reads as an empty name, which is then left out, so the
        // subtitle is the total alone with no stray separator.
        const QString name = partyNames.value(*voucher.partyId);
        if (!name.isEmpty())
            parts << name;
    }
    parts << inr(voucher.total);
    return parts.join(kDot);
}

QString replaceLinesText(const QString &sourceLabel, const VoucherForm &form)
{
    return QStringLiteral("Loading ") + sourceLabel + QStringLiteral(" replaces the items already on this ") +
           form.title().toLower() + QStringLiteral(". Continue?");
}

QString checklistTitle(const invoiceform::SavedInvoiceLine &line)
{
    // An absent and an empty colour or size are treated alike. A shirt with colour Red and no size
    // reads "Shirt · Red", without a dangling slash.
    QStringList variant;
    if (line.color && !line.color->isEmpty())
        variant << *line.color;
    if (line.size && !line.size->isEmpty())
        variant << *line.size;
    return variant.isEmpty() ? line.item.name : line.item.name + kDot + variant.join(QStringLiteral(" / "));
}

QString checklistSubtitle(const invoiceform::SavedInvoiceLine &line)
{
    // The saved line's own unit wins; an absent or empty one falls back to the item's.
    const QString unit = line.line.unitCode && !line.line.unitCode->isEmpty() ? *line.line.unitCode : line.item.unit;
    return qty(line.line.qty) + QLatin1Char(' ') + unit + QStringLiteral(" × ") + inr(line.line.rate);
}

QString checklistToggleText(int chosen, int total)
{
    return chosen == total ? QStringLiteral("Deselect all") : QStringLiteral("Select all");
}

QString checklistButtonText(int chosen, int total)
{
    if (chosen == total)
        return QStringLiteral("Add all %1 items").arg(total);
    // QString::arg fills the lowest marker left, so the order of the two calls matters: chosen
    // goes to %1 and total to %2.
    return QStringLiteral("Add %1 of %2 items").arg(chosen).arg(total);
}

std::vector<FormLine> linesFromSource(const std::vector<invoiceform::SavedInvoiceLine> &source,
                                      const std::vector<int> &chosen)
{
    std::vector<int> positions = chosen;
    // Sorting restores the source's order whatever order the lines were ticked in, and unique
    // needs it because it drops only neighbouring repeats: {2, 0, 2} becomes {0, 2}.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    std::vector<FormLine> out;
    for (int at : positions) {
        // Positions outside the source are skipped without a message. The negative test must
        // precede the cast to size_t below, which would turn -1 into a huge index.
        if (at < 0 || at >= int(source.size()))
            continue;
        const invoiceform::SavedInvoiceLine &saved = source[size_t(at)];
        FormLine line = FormLine::fromSaved(saved);
        // Set after fromSaved, from the same saved line, so that the charge travels with the form
        // line when its quantity or rate is edited later.
        line.charge = sourceChargeOf(saved);
        // Taxed as the source taxed it, whatever the item's rate has become since.
        line.item.gstRate = saved.line.gstRate;
        out.push_back(std::move(line));
    }
    return out;
}

void applySource(VoucherForm &form, const invoiceform::SavedInvoice &source, std::vector<FormLine> lines)
{
    form.sourceVoucherId = source.voucher.id;
    form.sourceLabel = printedNumberOf(source.voucher);
    form.party = source.party;
    form.lines = std::move(lines);
    form.sourceDiscount = sourceDiscountOf(source.voucher, source.lines);
    form.followsSourceDiscount = true;
    // Asked only now because the lines, the source discount and the follow flag must already be in
    // place; the answer is copied into the two fields the form shows. Moving this above them would
    // show the discount of the form's earlier state.
    const InvoiceDiscount discount = form.invoiceDiscount();
    form.discountValue = discount.value;
    form.discountIsPercent = discount.isPercent;
}

QString outstandingLineText(double outstanding, double returnTotal)
{
    return QStringLiteral("Invoice outstanding before this return: ") + inr(outstanding) + QStringLiteral(" → after: ") +
           inr(std::max(0.0, outstanding - returnTotal));
}

// ----- a sales return's credit applied to a sale -----

QString outstandingReturnSubtitle(const OutstandingReturnRow &row)
{
    return dmy(row.date) + kDot + inr(row.usable) + QStringLiteral(" available");
}

double applyReturnCap(double grandTotal, double usable)
{
    // The floor is applied last, so a negative usable amount gives 0. A total of 800 with 500
    // usable gives 500.
    return std::max(0.0, std::min(grandTotal, usable));
}

QString appliedAmountText(double cap) { return twoDecimals(cap); }

double appliedAmountFrom(const QString &text, double cap)
{
    // Two decimals can lose part of the cap: 499.994 shows as "499.99", and parsing that again
    // would leave 0.004 unapplied. Matching the opening text returns the exact cap.
    if (text == appliedAmountText(cap))
        return std::max(0.0, cap);
    const double typed = typedtext::parseAmount(text).value;
    // The upper bound is floored at 0 too, since std::clamp is undefined when its upper bound lies
    // below its lower one.
    return std::clamp(typed, 0.0, std::max(0.0, cap));
}

void applyReturn(VoucherForm &form, const OutstandingReturnRow &row, double amount)
{
    // The amount is stored as given. Holding it to the cap is the job of appliedAmountFrom, and
    // the save compares it with the sale's total again.
    form.appliedReturnId = row.voucherId;
    form.appliedReturnLabel = row.label;
    form.appliedReturnAmount = amount;
}

void clearAppliedReturn(VoucherForm &form)
{
    // All three fields go together. The save's check reads the amount without looking at the id,
    // so an amount left behind could still refuse a sale that has no return applied.
    form.appliedReturnId.reset();
    form.appliedReturnLabel.reset();
    form.appliedReturnAmount = 0;
}

QString applyReturnButtonText(const VoucherForm &form)
{
    // An id with an amount of half a paisa or less counts as nothing applied.
    return form.appliedReturnId && form.appliedReturnAmount > 0.005 ? QStringLiteral("Change applied Sales Return")
                                                                     : QStringLiteral("Apply a Sales Return");
}

// ----- a purchase filled from a supplier's bill -----

void applyCapturedFields(VoucherForm &form, const BillCaptureResult &result)
{
    // A field the bill did not give leaves what is already on the form.
    if (result.invoiceNo)
        form.supplierInvoiceNo = *result.invoiceNo;
    if (result.billDate) {
        form.supplierInvoiceDate = result.billDate;
        // This overwrites the voucher date, so the `before` date that billDateNote compares with
        // has to be read before this call.
        form.date = *result.billDate;
    }
}

std::vector<FormLine> linesFromBill(const invoiceform::BillLineItems &items)
{
    std::vector<FormLine> out;
    for (const invoiceform::BillLineItem &l : items.lines) {
        // The line starts from the item; the bill's figures then replace the quantity, rate,
        // discount and description.
        FormLine line{l.item};
        line.qty = l.qty;
        line.rate = l.rate;
        line.discountPct = l.discountPct;
        line.description = l.description;
        line.unitCode = l.item.unit;
        out.push_back(std::move(line));
    }
    return out;
}

QString capturedLinesMessage(int added, int created)
{
    QString text = QString::number(added) + QStringLiteral(" line(s) added");
    if (created > 0)
        text += QStringLiteral(", ") + QString::number(created) + QStringLiteral(" new item(s) created");
    return text + QStringLiteral(". Check the rates before saving.");
}

QString supplierNotFoundText(const QString &name)
{
    return QStringLiteral("Supplier on the bill: ") + name + QStringLiteral(" — not found in your list");
}

QString ownGstinOf(const SettingsMap &settings)
{
    return settings.value(QStringLiteral("gstin")).trimmed().toUpper();
}

std::optional<QString> supplierGstinOf(const BillCaptureResult &result, const SettingsMap &settings)
{
    if (!result.gstin)
        return std::nullopt;
    // Normalised exactly as ownGstinOf does it, so the company's own number is recognised on a
    // bill even when its case or outer spaces differ.
    const QString gstin = result.gstin->trimmed().toUpper();
    if (gstin.isEmpty() || gstin == ownGstinOf(settings))
        return std::nullopt;
    return gstin;
}

std::optional<QString> billTotalNote(std::optional<double> billTotal, double purchaseTotal)
{
    // A NaN equals nothing, so without this test it would pass both comparisons below and be
    // quoted as a bill total.
    if (!billTotal || !std::isfinite(*billTotal))
        return std::nullopt;
    const double bill = r2(*billTotal);
    const double own = r2(purchaseTotal);
    // Exact comparison works because both sides went through r2. Only the bill is rounded to the
    // rupee: a bill of 94,151.60 agrees with a purchase of 94,152, but a bill of 500 does not
    // agree with a purchase of 499.60.
    if (bill == own || std::round(bill) == own)
        return std::nullopt;
    return QStringLiteral("The bill says ") + inr(bill) + QStringLiteral("; this purchase comes to ") + inr(own);
}

QString samePurchaseText(const Voucher &entered, const QString &partyName, const SettingsMap &settings)
{
    // Number, date and total are those of the purchase already entered, so the user can find it
    // and compare.
    QString text = printedNumber(entered.type, entered.number, entered.docNo, settings) + QStringLiteral(" of ") +
                   dmy(entered.date);
    if (const std::optional<QString> bill = trimmedOrNone(entered.supplierInvoiceNo))
        text += QStringLiteral(" (their bill no. ") + clipForMessage(*bill) + QLatin1Char(')');
    return text + QStringLiteral(" from ") + clipForMessage(partyName) +
           QStringLiteral(" has the same supplier, date and total, ") + inr(entered.total) +
           QStringLiteral(". Save this one as another purchase?");
}

std::optional<QString> billDateNote(const QDate &billDate, const QDate &before, std::optional<QDate> booksStart)
{
    if (!billDate.isValid())
        return std::nullopt;
    const QString head = QStringLiteral("The date was taken from the bill: ") + dmy(billDate);
    const QString change = QStringLiteral(" Click the date above to change it.");
    // This reason is tested first and returns, so a date that is also in another financial year
    // gets only this sentence. A bill dated on the opening day itself is not before it.
    if (booksStart && billDate < *booksStart)
        return head + QStringLiteral(" is before your books start (") + dmy(*booksStart) + QStringLiteral(").") +
               change;
    // Years are compared by the calendar year they start in. With a year starting in April, 31 Mar
    // 2025 gives 2024 and 1 Apr 2025 gives 2025, so dates one day apart can differ.
    const int billYear = financialYearOf(billDate).from.date().year();
    if (before.isValid()) {
        const int formYear = financialYearOf(before).from.date().year();
        if (billYear != formYear)
            return head + QStringLiteral(" is in ") + financialYearLabel(billYear) + QStringLiteral(", not in ") +
                   financialYearLabel(formYear) + QStringLiteral(".") + change;
    }
    return std::nullopt;
}

std::optional<QDate> booksStartOf(const SettingsMap &settings)
{
    return profileFromSettings(settings).openingBalanceDate;
}

// ----- the colour × size quantity grid -----

VariantGrid VariantGrid::build(const Item &item, bool sellSide, const QStringList &colourNames,
                               const QStringList &sizeNames, const std::vector<ItemVariant> &variants,
                               const std::map<int64_t, double> &stockByVariant)
{
    VariantGrid grid;
    grid.item = item;
    grid.sellSide = sellSide;
    grid.hasColours = !colourNames.isEmpty();
    grid.hasSizes = !sizeNames.isEmpty();
    // The single empty entry keeps the loops over rows and columns running: an item with only
    // sizes S and M gets one row keyed "" and two columns.
    grid.colours = grid.hasColours ? colourNames : QStringList{QString()};
    grid.sizes = grid.hasSizes ? sizeNames : QStringList{QString()};
    for (const ItemVariant &v : variants) {
        const auto found = stockByVariant.find(v.id);
        // A variant's missing colour or size becomes the same empty text as the placeholder row or
        // column, so stockAt finds it. A variant absent from the stock map is entered as 0.
        grid.stock[{v.color.value_or(QString()), v.size.value_or(QString())}] =
            found == stockByVariant.end() ? 0.0 : found->second;
    }
    return grid;
}

double VariantGrid::stockAt(const QString &colour, const QString &size) const
{
    // Uses find because operator[] would insert missing cells and is not available on a const map.
    const auto found = stock.find({colour, size});
    return found == stock.end() ? 0.0 : found->second;
}

namespace {

// "colour & size", "colour" or "size".
QString _byWhat(bool colours, bool sizes)
{
    QString text;
    if (colours)
        text += QStringLiteral("colour");
    if (colours && sizes)
        text += QStringLiteral(" & ");
    if (sizes)
        text += QStringLiteral("size");
    return text;
}

} // namespace

QString VariantGrid::subtitle() const
{
    return QStringLiteral("Quantity by ") + _byWhat(hasColours, hasSizes);
}

QString VariantGrid::toPlaceText() const
{
    if (!forLine)
        return {};
    return qty(forLine->qty) + QLatin1Char(' ') + forLine->unitCode + QStringLiteral(" to enter by ") +
           _byWhat(hasColours, hasSizes);
}

QString VariantGrid::enteredText(double entered) const
{
    if (!forLine)
        return {};
    return QStringLiteral("Entered: ") + qty(entered) + QStringLiteral(" of ") + qty(forLine->qty) +
           QLatin1Char(' ') + forLine->unitCode;
}

std::map<std::pair<QString, QString>, QString> VariantGrid::startingTexts() const
{
    // With more than one cell nothing tells how the line's quantity divides between them, so the
    // grid opens blank.
    if (!forLine || colours.size() != 1 || sizes.size() != 1)
        return {};
    return {{{colours.front(), sizes.front()}, typedtext::quantityFieldText(forLine->qty)}};
}

QString VariantGrid::priceLabel() const
{
    return QStringLiteral("Price per ") + item.unit + QStringLiteral(" (ex-GST)");
}

QString VariantGrid::priceText() const { return twoDecimals(startPrice()); }

QString VariantGrid::columnHeader(const QString &size) { return size.isEmpty() ? QStringLiteral("Qty") : size; }

QString VariantGrid::stockText(double stock)
{
    return stock < 0 ? QStringLiteral("-") + qty(-stock) : qty(stock);
}

double VariantGrid::priceFrom(const QString &text) const
{
    // The price as the grid wrote it, left alone, is the price it was written from.
    if (text == priceText())
        return startPrice();
    // Unreadable text falls back to the starting price, not to 0 as in appliedAmountFrom.
    return typedtext::parsePrice(text).number().value_or(startPrice());
}

std::vector<std::pair<std::optional<QString>, std::optional<QString>>>
VariantGrid::keysOf(const std::vector<Cell> &cells)
{
    std::vector<std::pair<std::optional<QString>, std::optional<QString>>> keys;
    // One key per cell in the same order, so the variant found for a key belongs to the cell at
    // the same index.
    keys.reserve(cells.size());
    for (const Cell &c : cells)
        keys.emplace_back(c.colour, c.size);
    return keys;
}

std::vector<VariantGrid::Cell> VariantGrid::cellsToAdd(const std::map<std::pair<QString, QString>, QString> &texts) const
{
    std::vector<Cell> cells;
    // Walks the grid's own names, not the map, so the lines come out in the order shown and texts
    // for pairs outside the grid are ignored.
    for (const QString &colour : colours) {
        for (const QString &size : sizes) {
            const auto found = texts.find({colour, size});
            if (found == texts.end())
                continue;
            const double q = typedtext::parseQuantity(found->second).value;
            // Written as a negation so that a NaN is skipped along with zero and negative
            // quantities.
            if (!(q > 0))
                continue;
            // Turns build's empty placeholder back into none, so the line does not carry an empty
            // colour or size.
            cells.push_back({colour.isEmpty() ? std::nullopt : std::optional<QString>(colour),
                             size.isEmpty() ? std::nullopt : std::optional<QString>(size), q});
        }
    }
    return cells;
}

FormLine VariantGrid::lineFor(const Cell &cell, double price, int64_t variantId) const
{
    FormLine line{item};
    line.qty = cell.qty;
    // The rate is the price passed in, even with forLine set, so a price changed in the grid
    // reaches each line. Discount, description and unit come from forLine when there is one.
    line.rate = price;
    line.discountPct = forLine ? forLine->discountPct : 0;
    line.description = forLine ? forLine->description : item.description;
    line.unitCode = forLine ? forLine->unitCode : item.unit;
    line.itemVariantId = variantId;
    line.color = cell.colour;
    line.size = cell.size;
    return line;
}

QString noVariantsText(const Item &item)
{
    return item.name + QStringLiteral(" is set to sell by size/colour but has none set up yet — add them from the "
                                      "item's Edit screen first.");
}
