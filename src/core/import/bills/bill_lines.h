#pragma once

#include "core/import/bills/bill_capture_result.h"
#include "core/import/bills/bill_tokens.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The item lines of a supplier's bill (CapturedLine), read from its item table by the table's columns, in sheets,
// text and PDFs alike: the heading row (or two rows of headings) names each column, and each cell of an item row
// is read as its column says. MRP, batch, expiry, tax amounts and totals after tax are never a line's rate; a
// line's GST rate is its whole rate (CGST % and SGST % added). A line's discount columns (per cent, one after the
// other, or amounts, for the line or for one unit) give its discount in per cent; a rate whose heading says it
// includes the tax is brought to the rate before tax at the line's GST rate (without one the line is not ticked).
// A row that begins with a total's word is an item when its own quantity, rate and amount check; a later page's
// repeated heading, and the page's lines above it, are no part of a line. A bill with no heading row gives the
// rows of "description, quantity, rate, amount" whose figures check. Lines whose figures are past kMaxAmount, and
// delimited rows whose cells cannot be told apart, are left out with a sentence each in `problems` ("Left out —
// Item row "Steel bolt": …").

namespace billread {

// What the columns of an item table hold.
enum class Column
{
    serial,
    description,
    code, // an item code, batch, expiry, pack, date, vehicle…: read by nothing
    hsn,
    qty,
    unit,
    free,
    mrp,
    rate,
    discount,
    taxable,
    gst, // the whole GST rate
    cgstRate,
    sgstRate,
    igstRate,
    cessRate,
    taxAmount,
    cgstAmount,
    sgstAmount,
    igstAmount,
    cessAmount,
    gross,  // quantity × rate before a discount column
    amount, // the line's amount, before tax where the table has tax columns after it
    total,  // the line's amount after tax
    other,
};

struct HeadingCell
{
    Column column = Column::other;
    Cell cell;            // where the heading stands (its two rows joined)
    QString unit{};       // a unit the heading names: "Weight (MT)", "Qty (kg)", "Mtrs"
    bool percent = false; // the heading says its figures are percentages
    bool withTax = false; // a rate or amount the heading says includes the tax: "Rate (Incl. GST)"
};

// What a bill's item table gave.
struct ItemTable
{
    qsizetype header = -1;    // the heading row (its first, when the headings take two or three rows)
    qsizetype headerEnd = -1; // the heading's last row
    std::vector<HeadingCell> headings;
    std::vector<qsizetype> tableRows; // every row read as part of the table, in order: item rows and their pieces
    qsizetype totalRow = -1;          // the table's own Total row, when it ends with one
    // The items end at a tax summary whose headings wrap inside narrow cells: its figures, broken over lines as
    // its headings are, are not read, so the tax it states rate by rate may differ from the lines' unseen.
    bool wrappedSummary = false;
    std::optional<Cell> amountColumn; // the column of the lines' amounts before tax
    std::optional<Cell> totalColumn;  // the column of the lines' amounts after tax, when the table has one
    std::vector<CapturedLine> lines;
    // Each line's amount before tax as its figures give it (none when they give none), and whether quantity ×
    // rate, less the discount, was checked against an amount the line writes.
    std::vector<std::optional<double>> amounts;
    std::vector<bool> checked;
    std::vector<bool> gstRead; // the line writes its own GST rate (0 % among them)
    std::vector<double> free;  // the goods the line gives free ("Free 2", "200+20"), 0 when none
    // Rows with figures under a heading row whose columns name no description (a courier's booking date,
    // consignment, destination, weight and amount): no line is read from them, and they are counted.
    qsizetype rowsWithoutDescription = 0;

    bool contains(qsizetype row) const;
    bool inHeading(qsizetype row) const { return header >= 0 && row >= header && row <= headerEnd; }
};

// Where a bill's rows came from: a spreadsheet's (its cells are columns already), a text's lines (placed by their
// characters) or a PDF's words (placed on the page).
enum class RowsFrom
{
    sheet,
    text,
    page,
};

// The bill's item table: the first heading row and the item rows under it (and under the same heading repeated
// on a later page). On a page or in a text an item may take several lines: a description running on under its
// figures or written over them, a figure's cell of two lines, the item's own tax rows.
ItemTable readItemTable(const QList<Row> &rows, RowsFrom from, QStringList &problems);

// What a heading cell names, from its text.
HeadingCell headingOf(const Cell &cell);

} // namespace billread
