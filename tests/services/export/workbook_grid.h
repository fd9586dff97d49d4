#pragma once

#include "core/export/xlsx_writer.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <vector>

// Sheets written as short lines, one per row, for comparing with expectations: cells joined by "|", a number
// as "#" and its shortest text, an empty text as '', a bold cell followed by "!". Trailing empty cells are
// dropped; an empty row is "".
namespace workbookgrid {

struct SheetLines
{
    QString name;
    QStringList rows;
    bool operator==(const SheetLines &) const = default;
};

QString numberText(double value);
QStringList lines(const Sheet &sheet);
std::vector<SheetLines> lines(const Workbook &workbook);
// The same lines from check_xlsx.py's reading of the file; `problem` names every sheet whose first row is not
// frozen.
std::vector<SheetLines> lines(const nlohmann::json &readBack, QString *problem);
// `expected` as a reader of the file sees it: without trailing empty rows.
std::vector<SheetLines> asRead(std::vector<SheetLines> expected);

void PrintTo(const SheetLines &sheet, std::ostream *os);

} // namespace workbookgrid
