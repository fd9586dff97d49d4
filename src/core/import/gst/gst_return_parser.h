#pragma once

#include "core/import/tables/table_reader.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

// The GST room (core/import/gst), the reader of GST return workbooks. In: a workbook's sheets (TableSheet, from
// the tables room). Out: GstParseResult, the B2B sheet's invoice rows and the problems found; the import turns the
// rows into vouchers. It includes only the tables room and the shared import base.
//
// Reading the B2B invoice sheet of a GST return workbook (a GSTR-1 export of the business's own sales to
// registered buyers, or a GSTR-2A download of its suppliers' invoices): the sheet, its header (one row, or two
// rows where group labels stand above the real names), its columns and one row per invoice line. Pure; the
// import turns the rows into vouchers.
namespace gstimport {

enum class GstReturnKind { sales, purchases };

// One line of the B2B sheet. An invoice split by tax rate gives one row per rate.
struct GstInvoiceRow
{
    QString partyName;  // the name cell, trimmed; the GSTIN cell as written when the name is empty; at most
                        // kMaxImportedName characters, cut with "…"
    QString gstin;      // trimmed, upper-cased, never empty
    QString invoiceNo;  // trimmed, never empty; at most kMaxImportedReference characters, cut with "…"
    QDate invoiceDate;
    double invoiceValue = 0;
    double taxableValue = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double cess = 0;
    QString sheetName;
    // "Amount too large: …" for the first amount cell past kMaxAmount (or too large to hold, which reads as
    // 0); empty when every amount is within it. The import refuses such a row.
    QString amountProblem;
    // The sheet has a tax column (CGST, SGST, IGST or cess): the invoice value is then checked against the
    // taxable value plus tax. Without one, the difference is the round-off.
    bool taxColumns = false;

    bool operator==(const GstInvoiceRow &) const = default;
};

struct GstParseResult
{
    QList<GstInvoiceRow> rows;
    QString sheetName;
    QStringList otherSheets;
    int missingKeyRows = 0;
    int badDateRows = 0;

    bool operator==(const GstParseResult &) const = default;
};

// A workbook the parser cannot read; message is the sentence shown to the user.
class GstParseException : public std::exception
{
public:
    explicit GstParseException(QString sentence);
    const char *what() const noexcept override;
    QString message;

private:
    QByteArray m_what;
};

// Raises GstParseException when no sheet is named "B2B Invoices" or "B2B", the sheet has no header row with
// GSTIN and invoice columns, or a required column (GSTIN, invoice number, invoice date, taxable value) is
// missing.
GstParseResult parseGstReturnWorkbook(const QList<TableSheet> &sheets);

// The column of the first candidate equal to a header name, else of the first candidate a header name
// contains; the leftmost column in each case.
std::optional<int> findIn(const QStringList &headers, const QStringList &candidates);
// A spreadsheet day number; d/m/yyyy or d-m-yyyy (day first); yyyy-m-d at the start; d-Mon-yyyy with the
// month's English short name (the GST portal's text dates). Nothing for anything else or an impossible date.
std::optional<QDate> parseDate(const QString &text);
// An amount cell: "," and "₹" removed, then a plain number (sign, digits, decimals, exponent); anything
// else, brackets included, is 0.
double parseAmount(const QString &text);

// The rows of one invoice (same GSTIN and invoice number, trimmed and compared without regard to case) merged
// into one, in the order of first appearance: taxable value and taxes summed, the first non-zero invoice
// value, the first row's name, number and date, the first amount problem; tax columns when any row has them.
QList<GstInvoiceRow> mergeInvoiceRows(const QList<GstInvoiceRow> &rows);

} // namespace gstimport
