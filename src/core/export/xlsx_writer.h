#pragma once

#include <QByteArray>
#include <QString>

#include <concepts>
#include <memory>
#include <optional>
#include <vector>

// One cell of a worksheet: a text, a number, or nothing. An empty cell writes nothing but keeps its column's
// place in the row. Bold is the only style a cell can carry. Cells are made with `t` and `n`; a
// default-constructed cell is the empty cell.
class Cell
{
public:
    enum class Kind : quint8
    {
        Empty,
        Text,
        Number
    };

    Cell() = default;
    static Cell ofText(QString text, bool bold = false);
    static Cell ofNumber(double number, bool bold = false);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    bool hasText() const { return m_kind == Kind::Text; }
    bool hasNumber() const { return m_kind == Kind::Number; }
    // An empty text unless hasText().
    const QString &text() const { return m_text; }
    // Zero unless hasNumber().
    double number() const { return m_number; }
    bool bold() const { return m_bold; }

private:
    QString m_text;
    double m_number = 0;
    Kind m_kind = Kind::Empty;
    bool m_bold = false;
};

// A number cell; a missing value gives the empty cell. Integers are stored as real numbers.
Cell n(std::optional<double> value, bool bold = false);
// A text cell; a missing value gives the empty cell, an empty text is a text cell all the same.
Cell t(std::optional<QString> value, bool bold = false);
// A text cell from UTF-8; a null pointer gives the empty cell.
Cell t(const char *value, bool bold = false);
// A text cell holding the integer's decimal digits (document numbers and the like).
template <std::integral I>
requires(!std::same_as<I, bool> && !std::same_as<I, char>) Cell t(I value, bool bold = false)
{
    return t(std::optional<QString>(QString::number(value)), bold);
}

// One worksheet: its name, its rows of cells, its column widths and its frozen first row. A row's place in
// the list is its row number, so an empty row still uses up a number. Sheets are made by Workbook::addSheet.
class Sheet
{
public:
    using Row = std::vector<Cell>;

    const QString &name() const { return m_name; }
    const std::vector<Row> &rows() const { return m_rows; }
    // Widths of columns A, B, … in order; may be shorter than the widest row, or empty.
    const std::vector<double> &columnWidths() const { return m_columnWidths; }
    int frozenRows() const { return 1; }

    // The last column a worksheet has (XFD).
    static constexpr int kMaxColumns = 16384;

    // Appends a row. A row with a cell beyond the last column is refused (std::out_of_range) and nothing is
    // added: no spreadsheet program could open the file. Texts longer than 32,767 characters, the format's
    // limit for one cell, are written cut to it.
    void add(Row cells);
    void addBlank() { m_rows.emplace_back(); }

private:
    friend class Workbook;
    Sheet(QString name, std::vector<double> columnWidths);

    QString m_name;
    std::vector<Row> m_rows;
    std::vector<double> m_columnWidths;
};

// A spreadsheet built in memory and written as an XLSX file (an Office Open XML package): inline strings,
// numbers, one bold style, column widths and a frozen header row; no shared strings, number formats, dates
// or formulas. Sheet names are kept unique without regard to case.
class Workbook
{
public:
    Workbook() = default;
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;
    Workbook(Workbook &&) = default;
    Workbook &operator=(Workbook &&) = default;

    // Appends a sheet under a cleaned, unique form of `name` and returns it; the reference stays valid for
    // the workbook's life.
    Sheet &addSheet(const QString &name, std::vector<double> columnWidths = {});
    int sheetCount() const { return int(m_sheets.size()); }
    Sheet &sheet(int index) { return *m_sheets.at(size_t(index)); }
    const Sheet &sheet(int index) const { return *m_sheets.at(size_t(index)); }

    // The bytes of the whole XLSX file. A workbook without sheets first gets an empty "Sheet1", which stays.
    QByteArray save();

    // The worksheet part of one sheet, as it is stored in the package.
    static QByteArray sheetXml(const Sheet &sheet);
    // Spreadsheet column letters of a 0-based column index: 0 → A, 25 → Z, 26 → AA, 702 → AAA.
    static QString columnName(int index);

private:
    QString uniqueName(const QString &name) const;

    std::vector<std::unique_ptr<Sheet>> m_sheets;
};
