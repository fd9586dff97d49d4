#pragma once

#include "core/import/bill_capture_result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

// The item lines of a supplier's bill (CapturedLine), read from its item table. Lines whose figures are past
// kMaxAmount, and delimited rows with more cells than their heading row, are left out with a sentence each in
// `problems` ("Left out — Item row "Steel bolt": …").

namespace billread {

// The item columns of a heading row (or of a text line's words): description, qty, unit, rate, gst, amount and
// hsn, each the position of the first cell that names it.
using ItemColumns = std::map<QString, qsizetype>;
ItemColumns itemColumns(const QStringList &cells);
// A heading row: a description column and a quantity, rate or amount column.
bool isItemHeader(const ItemColumns &columns);

// A sheet's item lines, under the first heading row.
std::vector<CapturedLine> linesFromRows(const QList<QStringList> &rows, QStringList &problems);
// A text's item lines, under the first heading line.
std::vector<CapturedLine> linesFromText(const QStringList &lines, QStringList &problems);

} // namespace billread
