#pragma once

#include "core/import/bills/bill_documents.h"
#include "core/import/bills/bill_lines.h"
#include "core/import/bills/bill_tokens.h"
#include "core/import/bills/supplier_bill_parser.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// What the stages of reading a bill's fields share (supplier_bill_labels, _figures, _parties, _numbers and
// supplier_bill_parser itself), private to the bills room: the label patterns, the bill as read, the labels
// found on its rows, and the stages' own functions. supplier_bill_parser runs them in order: the bill's rows and
// item table and labels, then its figures settled, its parties, its number and date, and its lines finished.

namespace billread::fields {

QRegularExpression _pattern(const char *source, bool caseInsensitive);

// What a label names. A number's or a date's label names its document too (bill_documents.h).
enum class Label
{
    invoiceNo,   // a document's number: "Invoice No.", "Challan No.", "Bill:" before a number
    number,      // a bare "No." or "#" opening its cell: a memo's number, a guess
    invoiceDate, // a date its document's words name: "Invoice Date", "Bill Date", "GR Dt.", "Date of Supply"
    date,        // "Date", "Dated", "Dt." that their own words name no document of
    taxable,     // "Taxable Value", "Total Amount before Tax"
    subTotal,    // "Sub Total", "Basic Amount": the taxable value when the bill names none
    taxTotal,    // "Total Tax", "Total GST", "Tax Amount"
    taxPart,     // CGST, SGST/UTGST, IGST, cess: the tax is their sum when no total of tax is given
    bareTax,     // "Tax" beginning its cell
    total,       // "Grand Total", "Net Amount", "Amount Payable", "Invoice Value", "Total Amount after Tax"…
    bareTotal,   // "Total" alone
    bareAmount,  // a cell that is only "Amount": over a totals block, the value before tax
    gross,       // "Gross Amount": before a discount
    roundOff,
    charge,    // "Service Charge", "Freight", "Packing Charges": part of the value the tax is on
    collected, // tax collected at source: neither tax nor taxable value, but part of the total
    other,     // a label of something else, which ends the search for a figure right of a label before it
};

struct LabelPattern
{
    QRegularExpression re;
    Label kind;
};

// The patterns, compiled once on first use.
struct Patterns
{
    // Tried in this order on each cell; a later match overlapping an earlier one is passed over.
    std::vector<LabelPattern> labels{
        {_pattern("(?:amount|total|value)[^0-9\\n]{0,25}in\\s*words|\\bin\\s*words", true), Label::other},
        {_pattern("\\birn\\b|\\bplace\\s*of\\s*(?:supply|delivery)|\\bstate(?:/ut)?\\s*code\\b", true), Label::other},
        {_pattern("\\btcs\\b|tax\\s*collected\\s*at\\s*source", true), Label::collected},
        {_pattern("\\bservice\\s*charges?\\b|\\bfreight(?:\\s*charges?)?\\b|"
                  "\\b(?:packing|forwarding|delivery|loading|handling|transport(?:ation)?|courier|shipping|cartage)"
                  "(?:\\s*(?:&|and)\\s*(?:forwarding|handling|packing))?\\s*charges?\\b",
                  true),
         Label::charge},
        {_pattern("total\\s*(?:amount|value)?\\s*before\\s*tax|\\btax'?(?:a)?ble\\s*(?:value|amount|amt)?|"
                  "assessable\\s*value",
                  true),
         Label::taxable},
        {_pattern("total\\s*(?:gst|tax)(?:\\s*(?:amount|amt|value))?|\\bgst\\s*amount|\\btax\\s*amount", true),
         Label::taxTotal},
        {_pattern("total\\s*(?:amount|value)?\\s*after\\s*tax|grand\\s*total|invoice\\s*(?:value|total|amount)|"
                  "net\\s*(?:payable|amount|total|value)|amount\\s*payable|total\\s*payable|bill\\s*(?:value|amount)|"
                  "total\\s*inv(?:oice)?\\.?\\s*(?:value|amount|amt)|total\\s*due|amount\\s*due|"
                  "total\\s*(?:amount|value)\\b",
                  true),
         Label::total},
        {_pattern("\\bgross\\s*(?:amount|amt|value|total)\\b", true), Label::gross},
        {_pattern("\\b(?:cgst|sgst|utgst|igst|central\\s*tax|state(?:/"
                  "ut)?\\s*tax|ut\\s*tax|integrated\\s*tax|cess)(?:\\b|(?=\\d))",
                  true),
         Label::taxPart},
        {_pattern("\\bround(?:ed|ing)?\\s*-?\\s*off\\b|\\brounding\\b", true), Label::roundOff},
        {_pattern("\\bsub\\s*-?\\s*total|\\bbasic\\s*(?:value|amount)", true), Label::subTotal},
        {_pattern("^\\s*tax\\b(?!\\s*invoice)|^\\s*gst\\s*:?\\s*$", true), Label::bareTax},
        {_pattern("\\btotal\\b", true), Label::bareTotal},
        {_pattern("^\\s*amount\\s*(?:\\([^)]*\\))?\\s*:?\\s*$", true), Label::bareAmount},
        {_pattern("\\b(?:discount|freight|packing|shipping|paid|received|advance|balance|less|qty|quantity|rate|"
                  "hsn|sac|charges|savings?|saved|mrp|price|cash|tendered|change|previous|payments?)\\b",
                  true),
         Label::other},
    };
    // Any of the labels above: a cell it does not match holds none of them.
    QRegularExpression anyLabel = [this] {
        QStringList sources;
        for (const LabelPattern &label : labels)
            sources << QStringLiteral("(?:") + label.re.pattern() + QLatin1Char(')');
        QRegularExpression re(sources.join(QLatin1Char('|')), QRegularExpression::CaseInsensitiveOption);
        re.optimize();
        return re;
    }();
    // A tax part followed by these is a rate's column, not a figure of tax.
    QRegularExpression partRate = _pattern("^\\s*(?:rate|%|\\(\\s*%)", true);
    // What a figure includes, written in its label ("Total Amount (incl. IGST)", "Invoice Value inclusive of GST"):
    // the taxes it names are no labels of their own.
    QRegularExpression included =
        _pattern("\\b(?:incl(?:uding|usive|\\.|\\b)|inc\\.)\\s*(?:of\\s*)?(?:all\\s*)?(?:taxes|tax|gst|"
                 "(?:cgst|sgst|utgst|igst|cess)(?:\\s*(?:[&+/,]|and)\\s*(?:cgst|sgst|utgst|igst|cess))*)\\b",
                 true);
    // A supplier's label, opening its cell: its block holds the supplier's name and GSTIN.
    QRegularExpression supplierLabel =
        _pattern("^\\s*(?:details\\s*of\\s*)?(?:supplier|vendor|seller|sold\\s*by|billed\\s*by|bill\\s*from)"
                 "(?!'s|\\s*ref)(?:\\s*(?:details|name))?\\s*(?::|-|$)|^\\s*from\\s*(?::|$)",
                 true);
    QRegularExpression sheetSupplierLabels = _pattern("supplier|vendor|seller|billed\\s*by|from|party\\s*name", true);
    QRegularExpression invoiceNo = _pattern("(?<!way )(?<!way)(?:invoice|bill|inv|doc(?:ument)?)\\s*(?:no|number|#|nbr)"
                                            "\\s*[.:#-]*\\s*([A-Za-z0-9][A-Za-z0-9/\\-_]{0,31})",
                                            true);
    QRegularExpression invoiceNoValue = _pattern("^[\\s.:#\\-]*([A-Za-z0-9][A-Za-z0-9/\\-_.]{0,40})", false);
    // The headings a bill opens with, which are no supplier's name.
    QRegularExpression heading =
        _pattern("^\\(?\\s*(?:tax\\s*invoice|invoice|bill|gst\\s*invoice|original|duplicate|triplicate|e-?\\s*invoice|"
                 "cash\\s*(?:/\\s*credit\\s*)?memo|credit\\s*memo|retail\\s*invoice|estimate|receipt|quotation|"
                 "proforma|delivery\\s*challan|freight\\s*bill|kar\\s*beejak|statement|page\\b)",
                 true);
    // Copy markings, which name the recipient or the supplier without being their blocks.
    QRegularExpression copyMarking =
        _pattern("\\b(?:original|duplicate|triplicate|quadruplicate|extra)\\s*(?:copy\\s*)?(?:for|-)\\s*(?:the\\s*)?"
                 "(?:recipient|buyer|transporter|supplier|seller|customer|receiver|consignee|assessee)\\b|"
                 "\\b(?:customer|buyer|recipient|supplier)'?s?\\s*copy\\b",
                 true);
    QRegularExpression buyer =
        _pattern("\\b(?:buyer|purchaser|bill(?:ed)?\\s*to|invoice(?:d)?\\s*to|ship(?:ped)?\\s*to|consignee|recipient|"
                 "customer(?!\\s*(?:care|support|service))|receiver|sold\\s*to|deliver(?:ed|y)?\\s*to|party|client|"
                 "(?:billing|shipping|delivery)\\s*address)\\b|^\\s*(?:to|m/s)\\b",
                 true);
    QRegularExpression mrsPrefix = _pattern("^\\s*m/s\\.?\\s*", true);
    QRegularExpression greeting = _pattern("^\\s*(?:dear|respected|sir|madam|to\\b|the\\s+manager|kind\\s*attn|"
                                           "thank|for\\s+\\S|we\\s|please|subject|sub\\s*:)",
                                           true);
    QRegularExpression functionWord =
        _pattern("^(?:not|to|on|of|the|is|are|for|and|be|we|our|your|this|that|in|with|as|by|at|an?)$", true);
    QRegularExpression billOfSupply = _pattern(
        "\\bbill\\s*of\\s*supply\\b|composition\\s*taxable\\s*person|not\\s*eligible\\s*to\\s*collect\\s*tax", true);
    QRegularExpression digit = _pattern("\\d", false);
    QRegularExpression letters = _pattern("[A-Za-z].*[A-Za-z].*[A-Za-z]", false);
    QRegularExpression percentRate =
        _pattern("(\\d{1,2}(?:\\.\\d+)?)\\s*%|@\\s*(\\d{1,2}(?:\\.\\d+)?)(?![\\d,])", false);
};

const Patterns &_p();

constexpr qsizetype kMaxAmountLabels = 2000;

constexpr int kMaxBlockRows = 12;

constexpr std::size_t kMaxReadings = 12;

// What begins the problem of a figure or an item row refused as too large.
const QString _leftOut = QStringLiteral("Left out — ");

QString _trim(const QString &text);
// Defined here, where every stage that gives a field sees them.
template <class T> CapturedField<T> _high(T value)
{
    return {std::move(value), Confidence::high};
}

template <class T> CapturedField<T> _low(T value)
{
    return {std::move(value), Confidence::low};
}
bool _looksLikeInvoiceNo(const QString &text);
std::optional<QDate> _cellAsDate(const QString &text);

// ---- Labels ---------------------------------------------------------------------------------------------

struct LabelAt
{
    Label kind = Label::other;
    qsizetype cell = 0;
    qsizetype start = 0;
    qsizetype end = 0;
    int part = -1;                      // of a tax part: 0 central, 1 state or union territory, 2 integrated, 3 cess
    bool heading = false;               // a column's heading: its figures stand below it
    Document document = Document::none; // of a number or date label: the document it belongs to, none when bare
};

bool _isAmountLabel(Label kind);
bool _isTotalLabel(Label kind);
bool _isFigure(const Token &t);
bool _before(qsizetype cellA, qsizetype startA, qsizetype cellB, qsizetype startB);
std::vector<LabelAt> _labelsOf(const Row &row, const std::vector<Token> &tokens);
std::vector<LabelAt> _labelsOf(const Row &row, const std::vector<Token> &tokens, const std::vector<Mention> &mentions);

// ---- The bill as the stages see it -----------------------------------------------------------------------

struct Bill
{
    QList<Row> rows;
    std::vector<std::vector<Token>> tokens;
    std::vector<std::vector<LabelAt>> labels;
    std::vector<qsizetype> filled; // per row, how many of its cells hold text
    bool sheets = false;
    RowsFrom from = RowsFrom::page;
    ItemTable table;
    QString ownGstin;
    // The tax the bill states rate by rate (_taxByRate), read once when the bill is.
    std::map<double, double> taxByRate;
    std::vector<std::vector<Mention>> mentions; // per row, the documents it names
    Document own = Document::bill;              // the document this is: a bill, or a note, a proforma…
    double cess = 0;                            // the cess its rows charge beside the GST (_cessOf)
};

Bill _bill(QList<Row> rows, RowsFrom from, const BillReadContext &context, QStringList &problems);
bool _inTable(const Bill &bill, qsizetype r);
// Whether a text names a document other than the bill's own ("Challan No. 2291 Dt. 19/06/2026").
bool _namesAnotherDocument(const Bill &bill, const QString &text);
Cell _labelSpan(const Bill &bill, qsizetype r, const LabelAt &label);
// The amount right of a label on its row ("CGST 2.5%  235.00"), a tax's base passed over; none when there is none.
std::optional<double> _amountRightOf(const Bill &bill, qsizetype r, const LabelAt &label);
bool _within(double a, double b, double tolerance);
std::map<double, double> _taxByRate(const Bill &bill);
// The one GST rate the bill charges on all of it, when it says one.
std::optional<double> _billRate(const Bill &bill, const CapturedBill &out);
// Each line's rate where the bill's tax by rate gives exactly one way of giving them.
std::optional<std::vector<double>> _ratesByTaxParts(const Bill &bill, const std::vector<CapturedLine> &lines);
// Where the lines' tax differs from the bill's rate by rate, in words.
QStringList _ratesDiffer(const Bill &bill, const CapturedBill &out);
// A line's value before tax as the purchase takes it: quantity × rate less its discount.
double _lineValue(const CapturedLine &line);
// Where a stretch of a cell's text stands across the page.
Cell _spanOf(const Bill &bill, const Cell &cell, qsizetype start, qsizetype end);
// The figure of a row that stands in the column of a given cell (of another row).
std::optional<Token> _figureInColumn(const Bill &bill, qsizetype r, const Cell &column);
bool _rowHasFigure(const Bill &bill, qsizetype r);
std::optional<double> _linesSum(const ItemTable &table);
void _settleFigures(const Bill &bill, CapturedBill &out, bool billOfSupply);

// A discount row under the item table ("Less : Discount 5%", "Less: Trade Discount  1,250.00"): its row, and its
// percentage and its amount, each when written.
struct DiscountRow
{
    qsizetype row = -1;
    std::optional<double> percent;
    std::optional<double> amount;
};
std::optional<DiscountRow> _discountRowUnderTable(const Bill &bill);
// The cess the bill charges beside its GST, as its cess rows write it: part of its tax, never of a line's GST rate.
double _cessOf(const Bill &bill);

// ---- Parties: the buyer's blocks, the supplier's block, the GSTIN and the supplier's name ------------------

// A party's block: a heading cell and the cells under it down to the next blank gap or block.
struct Block
{
    bool buyer = false;
    std::set<std::pair<qsizetype, qsizetype>> cells; // (row, cell)
    qsizetype row = 0;
    qsizetype cell = 0;
};

std::vector<Block> _blocks(const Bill &bill);
CapturedField<QString> _gstin(const Bill &bill, const std::vector<Block> &blocks);
CapturedField<QString> _supplierName(const Bill &bill, const std::vector<Block> &blocks);
CapturedField<QString> _invoiceNo(const Bill &bill, const QString &text);
CapturedField<QDate> _date(const Bill &bill);

} // namespace billread::fields
