#pragma once

#include "core/import/bills/bill_capture_result.h"
#include "core/items/records.h"
#include "data/database/vouchers/invoice_extras_queries.h"
#include "data/database/vouchers/invoice_form_queries.h"
#include "data/database/vouchers/voucher_queries.h"
#include "services/vouchers/voucher_form_model.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// The invoice form's extras without their widgets: copying a return from its source invoice, applying a sales
// return's credit to a sale, filling a purchase from a supplier's bill, and the colour × size quantity grid.

// ----- a return copied from its source invoice -----

// The picker's hint: "Select sales invoice" on a sales return, "Select purchase voucher" on a purchase return.
QString sourcePickerHint(const VoucherForm &form);
// The type a return is copied from: "purchase" on a purchase return, "sale" otherwise.
QString sourceTypeOf(const VoucherForm &form);
// The source button of a new return: "Select source sales invoice (optional)" or, once chosen,
// "Copied from INV-7 — click to change".
QString sourceButtonText(const VoucherForm &form);
// The printed number of a voucher as the form names it.
QString printedNumberOf(const Voucher &voucher);
// The picker's second line: the party's name (when the voucher has one) and the total, joined by " · ".
QString sourceSubtitle(const Voucher &voucher, const QHash<qint64, QString> &partyNames);
// The question before a source replaces lines already on the form.
QString replaceLinesText(const QString &sourceLabel, const VoucherForm &form);
// The checklist: each line's title ("Shirt · Red / M") and second line ("2 PCS × ₹450.00"), the toggle
// ("Deselect all" when everything is chosen) and the button ("Add all 3 items", "Add 2 of 3 items").
QString checklistTitle(const invoiceform::SavedInvoiceLine &line);
QString checklistSubtitle(const invoiceform::SavedInvoiceLine &line);
QString checklistToggleText(int chosen, int total);
QString checklistButtonText(int chosen, int total);
// The chosen source lines (ascending positions) as form lines at the source's full quantity, rate, discount,
// description and unit (the item's unit when the line has none), with the line's variant, taxed at the rate the
// source charged, each keeping what the source charged for it.
std::vector<FormLine> linesFromSource(const std::vector<invoiceform::SavedInvoiceLine> &source,
                                      const std::vector<int> &chosen);
// Takes the source: its id and printed number, its party (none when it has none), the new lines in place of
// the old ones, and its invoice discount in proportion (return_credit.h), shown as the return's own.
void applySource(VoucherForm &form, const invoiceform::SavedInvoice &source, std::vector<FormLine> lines);
// "Invoice outstanding before this return: ₹1,000.00 → after: ₹400.00" (after floored at 0).
QString outstandingLineText(double outstanding, double returnTotal);

// ----- a sales return's credit applied to a sale -----

// The picker's second line of one outstanding return: "05 Dec 2026 · ₹500.00 available".
QString outstandingReturnSubtitle(const OutstandingReturnRow &row);
// The largest amount that may be applied: the smaller of the sale's total and the usable amount, never below 0.
double applyReturnCap(double grandTotal, double usable);
// The amount field as it opens: the cap at two decimals by the money rule.
QString appliedAmountText(double cap);
// The typed amount: the opening text left alone gives the cap itself, unreadable reads 0, the result held to
// 0 … cap.
double appliedAmountFrom(const QString &text, double cap);
void applyReturn(VoucherForm &form, const OutstandingReturnRow &row, double amount);
void clearAppliedReturn(VoucherForm &form);
// "Apply a Sales Return" or "Change applied Sales Return".
QString applyReturnButtonText(const VoucherForm &form);

// ----- a purchase filled from a supplier's bill -----

// Fills what the bill gives to the form itself: the supplier's invoice number when one came back, and the
// bill date as both the bill date and the voucher date.
void applyCapturedFields(VoucherForm &form, const BillCaptureResult &result);
// Form lines for bill lines whose items are known: the item's own unit, the bill's discount, the bill's
// description where the item's name does not hold all of it, no variant.
std::vector<FormLine> linesFromBill(const invoiceform::BillLineItems &items);
// "3 line(s) added, 1 new item(s) created. Check the rates before saving."
QString capturedLinesMessage(int added, int created);
// "Supplier on the bill: X — not found in your list".
QString supplierNotFoundText(const QString &name);
// The company's own GSTIN from its business profile, trimmed and in capitals; empty when it has none.
QString ownGstinOf(const SettingsMap &settings);
// The GSTIN a supplier is looked for by and offered with: the bill's, trimmed and in capitals; none when the bill
// gave none or gave the company's own (the buyer's, never a supplier's).
std::optional<QString> supplierGstinOf(const BillCaptureResult &result, const SettingsMap &settings);
// Beside the purchase's total while the bill's total differs from it: "The bill says ₹94,152.00; this purchase
// comes to ₹79,790.00". None without a bill total, and when the two agree: equal to the paisa, or the bill's
// total rounded off to the rupee as the purchase's total is.
std::optional<QString> billTotalNote(std::optional<double> billTotal, double purchaseTotal);
// Under the voucher date that a bill moved from `before` to `billDate`: why that date may not be the one wanted
// (before the books' opening date `booksStart`, or in another financial year than `before`) and how to change
// it; none when neither.
std::optional<QString> billDateNote(const QDate &billDate, const QDate &before, std::optional<QDate> booksStart);
// The books' opening date from the business profile, none when it is not set.
std::optional<QDate> booksStartOf(const SettingsMap &settings);
// The question before a purchase is saved whose supplier, date and total are those of `entered`, a purchase
// already in the books: "PUR-12 of 03 Mar 2026 (their bill no. 14) from Mehta Traders has the same supplier,
// date and total, ₹12,390.00. Save this one as another purchase?" (without the bill part when it has none).
QString samePurchaseText(const Voucher &entered, const QString &partyName, const SettingsMap &settings);

// ----- the colour × size quantity grid -----

struct VariantGrid
{
    Item item;
    bool sellSide = true;
    // The rows and columns: names in the item's order; one empty entry when the item has none.
    QStringList colours;
    QStringList sizes;
    bool hasColours = false;
    bool hasSizes = false;
    // Stock per (colour, size), empty text for a missing one; cells without a variant are absent (0).
    std::map<std::pair<QString, QString>, double> stock{};
    // The form's line these sizes and colours are for, when it came without them (from a delivery challan or a
    // goods received note): the grid starts at the line's price and shows its quantity, a grid of one cell
    // starts with that quantity in it, and the lines made keep the line's discount, description and unit.
    std::optional<FormLine> forLine{};

    // An item with colours or sizes (or neither, which `hasNone` reports).
    static VariantGrid build(const Item &item, bool sellSide, const QStringList &colourNames,
                             const QStringList &sizeNames, const std::vector<ItemVariant> &variants,
                             const std::map<int64_t, double> &stockByVariant);
    bool hasNone() const { return !hasColours && !hasSizes; }
    double stockAt(const QString &colour, const QString &size) const;
    double cataloguePrice() const { return sellSide ? item.salePrice : item.purchasePrice; }
    // The price the grid starts at: the line's, else the catalogue price.
    double startPrice() const { return forLine ? forLine->rate : cataloguePrice(); }
    QString heading() const { return item.name; }
    // "Quantity by colour & size", "Quantity by colour", "Quantity by size".
    QString subtitle() const;
    QString priceLabel() const;
    QString priceText() const;
    // With a line: "31 PCS to enter by colour & size", and under the grid "Entered: 29 of 31 PCS"; empty without.
    QString toPlaceText() const;
    QString enteredText(double entered) const;
    // The cells' texts as the grid opens, by (colour, size).
    std::map<std::pair<QString, QString>, QString> startingTexts() const;
    // A column's header: the size, or "Qty" for the column without one.
    static QString columnHeader(const QString &size);
    // A cell's stock: qty-formatted, "-" in front below zero.
    static QString stockText(double stock);

    // One cell to add: its colour and size (none when the row or column has none) and its quantity.
    struct Cell
    {
        std::optional<QString> colour;
        std::optional<QString> size;
        double qty = 0;
    };
    // The price (the starting price when unreadable, and exactly the starting price when the text is still the
    // one priceText wrote, so 12345.675 shown as "12345.68" stays 12345.675) and the cells with a positive plain-decimal quantity,
    // walking row by row, then column by column. `texts` holds the cells' texts by (colour, size).
    double priceFrom(const QString &text) const;
    std::vector<Cell> cellsToAdd(const std::map<std::pair<QString, QString>, QString> &texts) const;
    // The (colour, size) of each cell, in order: what finds or makes their variants.
    static std::vector<std::pair<std::optional<QString>, std::optional<QString>>>
    keysOf(const std::vector<Cell> &cells);
    // The line a cell gives, tied to its variant.
    FormLine lineFor(const Cell &cell, double price, int64_t variantId) const;
};
// The message for an item set to sell by colour and size that has neither set up.
QString noVariantsText(const Item &item);
