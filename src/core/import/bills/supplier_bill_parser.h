#pragma once

#include "core/import/bills/bill_capture_result.h"
#include "core/import/pdf/pdf_text.h"
#include "core/import/tables/table_reader.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// The bills room (core/import/bills), the reader of suppliers' bills. In: a bill's sheets, text lines or a PDF's
// placed words (from the tables and pdf rooms). Out: a CapturedBill (bill_capture_result.h), its fields each with
// how certain they are, its item lines and the problems found. The data goes one way through it:
//   bill_tokens     the bill as rows of placed cells, and each row's classified tokens;
//   bill_lines      the item table: find the heading row, place the columns, read the rows, join wrapped cells;
//   bill_documents  the documents a bill may mention, and which of them each number and date label names;
//   supplier_bill_* the fields (number, dates, parties and GSTINs, figures, tax by rate) and their settling into
//                   one bill.
// It includes only the rooms below it (tables, pdf) and the shared import base.
//
// Reads a supplier's bill (a spreadsheet's sheets, a text's lines, or a PDF's positioned words) into the fields
// a purchase needs: the supplier's invoice number, the invoice date, the supplier's name and GSTIN, the taxable
// value, tax and total, each with how it was found, and the bill's item lines. Pure functions of their input;
// they never raise on content (only ImportCancelled, for a read abandoned under an ImportCancelScope). Labels and
// patterns are those of Indian GST invoices written in English; Unicode spaces count as spaces.
//
// A field is certain (Confidence::high) only where a second reading of the bill agrees with it:
// - the taxable value, tax and total together, when they add up (within a rupee, with the round-off, tax
//   collected at source and charges after a sub total), each read from a label of its own kind or checked by
//   the item lines; otherwise none of them is, and a total that does not add up is said among the problems. A
//   label's figure is the next figure right of it on its row; a run of labels with no figure between is a row
//   of column headings, whose figures stand under them;
// - the GSTIN, when one is left after the company's own (BillReadContext) and every buyer's block (a heading
//   such as Bill To, Ship To, Buyer, Purchaser, Consignee, To, and the lines under it down to the next gap, beside the
//   columns of another party's block or the invoice's labels); one the bill calls its own ("Our GSTIN") is the
//   supplier's;
// - the invoice number and date from the labels of the document the bill is, as one table of the documents a bill
//   may mention decides them (bill_documents.h): a "No.", "Date", "Dated" or "Dt." is its document's ("Challan
//   No."), else the nearest document's named before it on its row ("Invoice No. & Date", a value column's ": 2291
//   Dt." beside "Challan No."), and a date inside a sentence is the document's the sentence names ("the lease
//   agreement dated …"). The number is the whole of it up to the next label ("NIT 2024 0457", "SH/2231" of
//   "SH/2231 dt. 05/04/2026"), or from a column of a one-row-per-item export that gives the same number on every
//   row; a bare "No." or a number with no label is a guess, a house number of an address ("No. 14, 2nd Cross")
//   none; a bare "Date" is certain only when the bill writes no other date. Another document's number or date (a
//   cited invoice's, an order's, a challan's, an e-way bill's, a lorry receipt's, an agreement's, a due date) is
//   never the bill's, not even as a guess; where the bill's own labels give numbers or dates that disagree, the
//   first is a guess;
// - the supplier's name from under or beside a supplier's label (Supplier, Seller, Sold By, Billed By, From); the
//   letterhead's first name (never an address line; in large type wrapped onto two lines, read whole) is a guess,
//   certain where the bill signs for the same name ("For …"); a label (another document's too, "Order Number"),
//   greeting, sentence or heading is never a name.
// A document that is not a bill (a credit or debit note, a proforma, a quotation, an order, a delivery challan, by
// its title or by its own number where it gives no invoice's) is read as what it is (`kind`): none of its fields is
// certain and none of its lines ticked. A total is certain only where the lines, with their GST and the bill's
// cess, do not contradict it; a discount row under a total with no taxable value is taken off where the bill's
// sums put it.
// Item lines are read by the item table's columns (bill_lines.h), an item of several lines on a page as one (its
// description's lines, a figure's cell of two lines, its own tax rows), or, where the bill prints no heading row,
// from rows of "description, quantity, rate, amount" whose figures check; a line is offered ticked (figuresAgree)
// when quantity × rate less its discount gives its amount, or when the lines add up to the certain taxable value.
// A line's discount (CapturedLine::discountPercent) is its discount columns' or a discount row's under the table
// spread over the lines when the lines less it make the taxable value (otherwise no line is ticked); where spread
// over all of them it would not make the bill's certain tax, it is taken off the one set of lines at one GST rate, or
// the one line, that does. Lines that
// carry no GST rate take the bill's one rate, marked gstRateFromBill, when that rate makes the bill's tax; a line
// left without a rate is 0 % only where the bill charges no tax (a bill of supply, or exempt or unregistered with no
// tax above nothing, or no tax written), otherwise its rate is not read (gstRateUnknown) and it is offered unticked.
// Lines at several rates that write none take the rates the bill's tax parts give ("CGST 2.5%  235.00" is the tax on
// ₹9,400 at 5 %) where exactly one way of giving each line a rate makes every rate's value.
// The purchase equals the bill: where the bill states a figure for certain, the lines are offered ticked only when
// all of them are and together they make its taxable value, tax and total within rounding; otherwise none is, and
// `problems` says in figures where they differ. A tax written on its base ("CGST 2.5% on 2,266.80  56.67") is the
// figure after the base; no taxable value or tax below nothing or past the total is offered, not even as a guess.
// Goods given free ("200+20", "Fr 3", a Free column) come in as a line of their own, the same item at a rate of 0
// right after the line they come with, and ticked as it is; rows inside the
// item table with figures that gave no line are counted ("2 rows of the table were not read as lines"). A number that names something
// (a GSTIN, PAN, IFSC, phone, account, PIN, HSN/SAC or reference number) is never an amount. Amounts past kMaxAmount
// are not taken (CapturedBill::problems says which); the supplier's name and an item's unit hold at most
// kMaxImportedName characters, an item's description (all its lines) kMaxImportedDescription, cut with "…"
// (import_limits.h).

// How a value was found: next to its label (high), by a guess (low), or not at all.
enum class Confidence
{
    high,
    low,
    none,
};
// "Confidence.high", "Confidence.low", "Confidence.none".
QString confidenceText(Confidence confidence);

// What the document read is: a bill, or a document a supplier sends that is no purchase (a credit or debit note, a
// proforma invoice, a quotation, an order, a delivery challan). None of the fields of such a document is certain and
// none of its lines is offered ticked; the review names it ("This is a credit note from …, not a bill").
enum class BillKind
{
    bill,
    creditNote,
    debitNote,
    proforma,
    quotation,
    order,
    deliveryChallan,
};

template <class T> struct CapturedField
{
    std::optional<T> value{};
    Confidence confidence = Confidence::none;

    bool found() const { return value.has_value(); }
    bool operator==(const CapturedField &) const = default;
};

struct CapturedBill
{
    CapturedField<QString> invoiceNo{};
    CapturedField<QDate> date{};
    CapturedField<QString> supplierName{};
    CapturedField<QString> gstin{};
    CapturedField<double> taxable{};
    CapturedField<double> tax{};
    CapturedField<double> total{};
    std::vector<CapturedLine> lines{};
    // The text the fields were read from: a PDF's text, or each row's cells joined by " | ", rows by "\n".
    QString rawText{};
    // What the review should point out, one sentence each: a labelled figure or an item row whose amount is past
    // kMaxAmount, which is not found or not among the lines ("Left out — Total: Amount too large: …", "Left out —
    // Item row "Steel bolt": Amount too large: …"), a delimited item row with more cells than its heading row, two
    // labelled totals that differ ("Total: the bill gives more than one total (…)"), and a total that is not the
    // taxable value and tax added up, kept as a guess ("Total: ₹1,250.00 is not the taxable value and tax added up
    // (₹1,180.00)"); the figures' first, then the item rows', each in the order met; last, for a PDF read in part,
    // what was left out of it (readBill: a file cut short, a damaged stream, text in fonts without letters).
    QStringList problems{};
    BillKind kind = BillKind::bill;

    // How many of the seven fields have a value, whatever their confidence.
    int fieldsFound() const;
    // Nothing that makes a bill: no invoice number, date, total or GSTIN, and no lines.
    bool isEmpty() const;
    bool operator==(const CapturedBill &) const = default;
};

// What the review says at its top of a document that is not a bill: "This is a credit note from Kaveri Agencies, not
// a bill" (without a supplier's name, "This is a credit note, not a bill"); empty for a bill.
QString billKindText(const CapturedBill &bill);
// The name of a kind of document, as those texts say it: "a credit note", "a proforma invoice"; empty for a bill.
QString billKindName(BillKind kind);

// What the reader knows besides the bill itself.
struct BillReadContext
{
    // The company's own GSTIN (empty when it has none): the buyer's, never the supplier's.
    QString ownGstin{};
};

// A bill that came as a spreadsheet or delimited text.
CapturedBill captureFromSheets(const QList<TableSheet> &sheets, const BillReadContext &context = {});
// A bill given as text: its lines, each split into columns at tabs and runs of spaces (never at commas).
CapturedBill captureFromText(const QString &text, const BillReadContext &context = {});
// A PDF bill from its positioned words: rebuilt into rows by position, so that a label and the figures on its
// baseline stand on one row; rawText is those rows.
CapturedBill captureFromPdfWords(const QList<QList<PositionedWord>> &pages, const BillReadContext &context = {});

// The same, a page at a time as the pages are read (readPdfPages), so that no page's words outlive it.
class PdfBillPages
{
public:
    PdfBillPages();
    ~PdfBillPages();
    PdfBillPages(const PdfBillPages &) = delete;
    PdfBillPages &operator=(const PdfBillPages &) = delete;

    void addPage(const QList<PositionedWord> &words);
    // The bill from the pages added; the pages are given up.
    CapturedBill capture(const BillReadContext &context = {});

private:
    struct Rows;
    std::unique_ptr<Rows> m;
};
