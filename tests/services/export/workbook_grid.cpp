/*
 * Turns a workbook held in memory and a JSON reading of a saved file into the same SheetLines, so
 * the two can be compared with ==. Both routes format numbers through numberText and finish each
 * row through _join, which keeps their spelling identical. The in-memory route keeps trailing
 * empty rows while the JSON route stops at the last row holding a cell, so expectations go through
 * asRead first.
 */
#include "services/export/workbook_grid.h"

#include <QRegularExpression>

#include <map>
#include <ostream>

namespace workbookgrid {

namespace {

// Only the tail is trimmed, so gaps between cells keep their place: "a", "", "b", "" gives "a||b".
// An empty text survives because callers pass it as '' and not as "".
QString _join(QStringList cells)
{
    while (!cells.isEmpty() && cells.last().isEmpty())
        cells.removeLast();
    return cells.join(QLatin1Char('|'));
}

// "A" → 0, "AB" → 27.
int _column(const QString &letters)
{
    int index = 0;
    // Letters count as digits 1 to 26, with no zero: "AB" is 1 * 26 + 2 = 28, less one for a
    // zero-based 27.
    for (const QChar c : letters)
        index = index * 26 + (c.unicode() - u'A' + 1);
    return index - 1;
}

} // namespace

QString numberText(double value)
{
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3".
    return QString::number(value, 'g', 15);
}

QStringList lines(const Sheet &sheet)
{
    QStringList out;
    for (const Sheet::Row &row : sheet.rows()) {
        QStringList cells;
        for (const Cell &cell : row) {
            QString text;
            if (cell.hasText())
                text = cell.text().isEmpty() ? QStringLiteral("''") : cell.text();
            else if (cell.hasNumber())
                text = QLatin1Char('#') + numberText(cell.number());
            // Without the isEmpty check, a bold cell holding nothing would become "!" and escape
            // the trimming in _join.
            if (cell.bold() && !cell.isEmpty())
                text += QLatin1Char('!');
            cells << text;
        }
        out << _join(cells);
    }
    return out;
}

std::vector<SheetLines> lines(const Workbook &workbook)
{
    std::vector<SheetLines> out;
    for (int i = 0; i < workbook.sheetCount(); ++i)
        out.push_back({workbook.sheet(i).name(), lines(workbook.sheet(i))});
    return out;
}

std::vector<SheetLines> lines(const nlohmann::json &readBack, QString *problem)
{
    std::vector<SheetLines> out;
    if (!readBack.is_object() || !readBack.contains("sheets")) {
        *problem = QStringLiteral("the file was not read");
        return out;
    }
    static const QRegularExpression ref(QStringLiteral("^([A-Z]+)([0-9]+)$"));
    for (const auto &sheet : readBack["sheets"]) {
        const QString name = QString::fromStdString(sheet["name"].get<std::string>());
        // Null is tested first because get<std::string>() throws on it.
        if (sheet["freeze"].is_null() || sheet["freeze"].get<std::string>() != "A2")
            *problem += name + QStringLiteral(": first row not frozen; ");
        std::map<int, std::map<int, QString>> grid;
        int lastRow = 0;
        for (const auto &cell : sheet["cells"]) {
            const auto match = ref.match(QString::fromStdString(cell[0].get<std::string>()));
            const int row = match.captured(2).toInt(), column = _column(match.captured(1));
            QString text;
            if (cell[1].is_string())
                text = QString::fromStdString(cell[1].get<std::string>());
            else if (cell[1].is_number())
                text = QLatin1Char('#') + numberText(cell[1].get<double>());
            if (text.isEmpty())
                text = QStringLiteral("''");
            if (cell[2].get<bool>())
                text += QLatin1Char('!');
            // A repeated reference overwrites the earlier cell.
            grid[row][column] = text;
            lastRow = std::max(lastRow, row);
        }
        QStringList rows;
        // Sheet rows count from 1; a row number absent from the grid yields "".
        for (int r = 1; r <= lastRow; ++r) {
            QStringList cells;
            for (const auto &[column, text] : grid[r]) {
                // Pads skipped columns: with cells only in A and C, C has index 2, so one blank is
                // added before it.
                while (cells.size() < column)
                    cells << QString();
                cells << text;
            }
            rows << _join(cells);
        }
        out.push_back({name, rows});
    }
    return out;
}

std::vector<SheetLines> asRead(std::vector<SheetLines> expected)
{
    // A reader sees nothing of trailing empty rows.
    for (SheetLines &sheet : expected) {
        // Empty rows above the last filled one stay, as they hold later rows in position.
        while (!sheet.rows.isEmpty() && sheet.rows.last().isEmpty())
            sheet.rows.removeLast();
    }
    return expected;
}

void PrintTo(const SheetLines &sheet, std::ostream *os)
{
    *os << '"' << sheet.name.toStdString() << "\" [\n";
    for (const QString &row : sheet.rows)
        *os << "  " << row.toStdString() << "\n";
    *os << "]";
}

} // namespace workbookgrid
