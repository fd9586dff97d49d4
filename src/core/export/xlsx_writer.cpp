/*
 * Builds a spreadsheet workbook in memory: rows of cells are collected into sheets, and save()
 * renders these as XML parts and packs the parts into a ZIP archive. The XML is appended to plain
 * std::string buffers, and numbers go through std::to_chars, so the locale has no say in them.
 * Sheet names are cleaned and made unique when a sheet is added, while cell text is cut and
 * escaped only on writing. The parts find each other by path, rId and style index, so these have
 * to change together.
 */
#include "core/export/xlsx_writer.h"

#include "core/export/xml_escape.h"
#include "core/export/zip_writer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

constexpr auto _declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"sv;
constexpr auto _mainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"sv;
constexpr auto _relationshipsNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"sv;
constexpr auto _packageRelationshipsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships"sv;
constexpr auto _contentTypesNamespace = "http://schemas.openxmlformats.org/package/2006/content-types"sv;
constexpr int _maxSheetNameLength = 31;
constexpr qsizetype _maxCellTextLength = 32767; // the format's limit; longer texts make the file unreadable

// Cells refer to cellXfs by position: 0 is plain and 1 uses the second font, the bold one.
// _writeSheet relies on that order when it writes s="1", so new formats belong at the end, with
// the count attributes raised to match.
constexpr auto _styleSheet =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font>)"
    R"(<font><b/><sz val="11"/><name val="Calibri"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
    R"(<fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border/></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)"
    R"(<xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/></cellXfs>)"
    R"(</styleSheet>)"sv;

void _appendInt(std::string &out, long long value)
{
    // The longest long long takes 20 characters with its sign, so to_chars cannot run out of room
    // and its error code is not looked at.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// The shortest decimal text that reads back as the same double: plain notation with at least one digit after
// the point for magnitudes from 1e-6 up to 1e21, exponent notation with a signed exponent outside (1e-7, 1.5e+21).
void _appendShortest(std::string &out, double value)
{
    char buffer[64];
    // Without a precision, to_chars gives the fewest digits that round-trip, and the code below
    // only moves the point. So 1234.5 arrives as "1.2345e+03", is split into digits "12345" and
    // exponent 3, and leaves as "1234.5". The value must be finite, as "inf" and "nan" have no 'e'
    // to split at; both callers replace these first.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, size_t(result.ptr - buffer));
    const size_t e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    std::string_view exponentText = text.substr(e + 1);
    // from_chars does not accept a leading plus; left in place, it would keep the exponent at 0.
    if (exponentText.front() == '+')
        exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    if (!mantissa.empty() && mantissa.front() == '-') {
        out.push_back('-');
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (const char c : mantissa)
        if (c != '.')
            digits.push_back(c);

    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        if (exponent >= 0) {
            const size_t whole = size_t(exponent) + 1;
            // No digits remain for after the point, so zeros fill up to the units: 1500 has digits
            // "15" and whole 4, which gives "1500.0".
            if (digits.size() <= whole) {
                out.append(digits);
                out.append(whole - digits.size(), '0');
                out.append(".0");
            } else {
                out.append(digits, 0, whole);
                out.push_back('.');
                out.append(digits, whole);
            }
        } else {
            // The zeros between the point and the first digit number one fewer than the negative
            // exponent: 0.00025 is 2.5e-04, so three zeros come before "25".
            out.append("0.");
            out.append(size_t(-exponent - 1), '0');
            out.append(digits);
        }
        return;
    }
    // Zero also ends up here, being below 1e-6, and reads "0e+0". Only column widths can bring it,
    // since _appendNumber sends whole numbers to _appendInt.
    out.push_back(digits.front());
    if (digits.size() > 1) {
        out.push_back('.');
        out.append(digits, 1);
    }
    out.push_back('e');
    out.push_back(exponent < 0 ? '-' : '+');
    _appendInt(out, std::abs(exponent));
}

void _appendNumber(std::string &out, double value)
{
    // A number cell has no notation for NaN or infinity, so they become 0. This test has to come
    // before _appendShortest, which cannot split them.
    if (!std::isfinite(value)) {
        out.push_back('0');
        return;
    }
    // Whole numbers are written without a point, 118 as "118". Below 1e15 a double holds every
    // integer exactly and the cast cannot overflow; from there on the value goes to
    // _appendShortest.
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        _appendInt(out, static_cast<long long>(value));
        return;
    }
    _appendShortest(out, value);
}

// Takes a zero-based index, which must not be negative: 0 is A, 25 is Z, 26 is AA and 16383 is
// XFD. Letters are found from the last to the first and then copied out backwards; an int needs at
// most seven of them.
void _appendColumnName(std::string &out, int index)
{
    char letters[8];
    int count = 0;
    long long j = index;
    for (;;) {
        letters[count++] = char('A' + j % 26);
        if (j / 26 < 1)
            break;
        // Column letters have no zero digit, hence the minus 1. Index 27 gives 'B' from the
        // remainder 1, then 27 / 26 - 1 = 0 gives 'A', which makes AB.
        j = j / 26 - 1;
    }
    while (count > 0)
        out.push_back(letters[--count]);
}

// The first `length` UTF-16 units, one fewer when the cut would split a surrogate pair.
QString _cut(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    // A high surrogate left at the end would be half a character, which has no valid UTF-8 form.
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

// A close upper guess of a worksheet's XML size, so that its text is allocated once.
size_t _sheetSizeGuess(const Sheet &sheet)
{
    // One UTF-16 unit takes at most three bytes in UTF-8, hence the factor 3. Escaping can still
    // exceed the guess, which costs a reallocation and nothing else.
    size_t size = 512 + sheet.columnWidths().size() * 64;
    for (const Sheet::Row &row : sheet.rows()) {
        size += 32;
        for (const Cell &cell : row)
            size += cell.hasText() ? 64 + size_t(cell.text().size()) * 3 : 40;
    }
    return size;
}

// Appends one complete worksheet part to `out`. The format fixes the order of the elements:
// sheetViews, then cols, then sheetData.
void _writeSheet(std::string &out, const Sheet &sheet)
{
    out.reserve(out.size() + _sheetSizeGuess(sheet));
    out.append(_declaration);
    out.append(R"(<worksheet xmlns=")");
    out.append(_mainNamespace);
    out.append(R"(">)");
    if (!sheet.rows().empty()) {
        out.append(R"(<sheetViews><sheetView workbookViewId="0"><pane ySplit=")");
        _appendInt(out, sheet.frozenRows());
        out.append(R"(" topLeftCell="A2" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>)");
    }
    if (!sheet.columnWidths().empty()) {
        out.append("<cols>");
        // Columns count from 1 here, unlike the zero-based index of _appendColumnName. Equal min
        // and max make each width apply to a single column.
        int column = 1;
        for (const double width : sheet.columnWidths()) {
            out.append(R"(<col min=")");
            _appendInt(out, column);
            out.append(R"(" max=")");
            _appendInt(out, column);
            out.append(R"(" width=")");
            // A width that is no number would make the file unreadable; such a column gets width 0.
            _appendShortest(out, std::isfinite(width) ? width : 0.0);
            out.append(R"(" customWidth="1"/>)");
            ++column;
        }
        out.append("</cols>");
    }

    out.append("<sheetData>");
    std::vector<std::string> columnNames;
    std::string rowNumber;
    long long r = 0;
    for (const Sheet::Row &row : sheet.rows()) {
        // Empty rows are counted although they are not written, so the rows after them keep their
        // place: with row 2 empty, the third row still gets r="3".
        ++r;
        if (row.empty())
            continue;
        rowNumber.clear();
        _appendInt(rowNumber, r);
        out.append(R"(<row r=")");
        out.append(rowNumber);
        out.append(R"(">)");
        // The names are kept across rows and extended only when a row is wider than those before
        // it, so columnNames[j] exists for each cell of this row.
        if (columnNames.size() < row.size()) {
            for (size_t j = columnNames.size(); j < row.size(); ++j) {
                std::string name;
                _appendColumnName(name, int(j));
                columnNames.push_back(std::move(name));
            }
        }
        for (size_t j = 0; j < row.size(); ++j) {
            const Cell &cell = row[j];
            // Leaving a cell out shifts nothing, because each written cell carries its own
            // reference, such as C5.
            if (cell.isEmpty())
                continue;
            out.append(R"(<c r=")");
            out.append(columnNames[j]);
            out.append(rowNumber);
            // Both alternatives start with the quote that closes the r attribute; the bold one
            // adds the index of the bold format in _styleSheet.
            out.append(cell.bold() ? R"(" s="1")" : R"(")");
            if (cell.hasText()) {
                // Inline strings keep the text in the sheet itself, so no shared string part is
                // needed. Without xml:space="preserve", leading and trailing blanks could be lost
                // on reading.
                out.append(R"( t="inlineStr"><is><t xml:space="preserve">)");
                // Cutting comes before escaping, so the limit counts the characters of the text
                // and cannot split an entity such as &amp; in two.
                appendXmlEscaped(out, _cut(cell.text(), _maxCellTextLength));
                out.append("</t></is></c>");
            } else {
                out.append("><v>");
                _appendNumber(out, cell.number());
                out.append("</v></c>");
            }
        }
        out.append("</row>");
    }
    out.append("</sheetData></worksheet>");
}

QByteArray _bytes(const std::string &text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace

Cell Cell::ofText(QString text, bool bold)
{
    Cell cell;
    cell.m_text = std::move(text);
    cell.m_kind = Kind::Text;
    cell.m_bold = bold;
    return cell;
}

Cell Cell::ofNumber(double number, bool bold)
{
    Cell cell;
    cell.m_number = number;
    cell.m_kind = Kind::Number;
    cell.m_bold = bold;
    return cell;
}

// A missing value gives a default Cell and not a 0, which keeps "no amount" apart from an amount
// of zero.
Cell n(std::optional<double> value, bool bold)
{
    return value ? Cell::ofNumber(*value, bold) : Cell();
}

Cell t(std::optional<QString> value, bool bold)
{
    return value ? Cell::ofText(std::move(*value), bold) : Cell();
}

Cell t(const char *value, bool bold)
{
    return value ? Cell::ofText(QString::fromUtf8(value), bold) : Cell();
}

void Sheet::add(Row cells)
{
    // Empty cells past the limit are let through, as _writeSheet skips them. The check runs before
    // the row is stored, so a throw leaves the sheet as it was.
    for (size_t j = size_t(kMaxColumns); j < cells.size(); ++j) {
        if (!cells[j].isEmpty())
            throw std::out_of_range("A worksheet row holds a cell beyond the last column (XFD).");
    }
    m_rows.push_back(std::move(cells));
}

Sheet::Sheet(QString name, std::vector<double> columnWidths)
    : m_name(std::move(name)), m_columnWidths(std::move(columnWidths))
{
}

Sheet &Workbook::addSheet(const QString &name, std::vector<double> columnWidths)
{
    // The vector holds pointers, so the returned reference stays valid when later sheets make the
    // vector reallocate.
    m_sheets.push_back(std::unique_ptr<Sheet>(new Sheet(uniqueName(name), std::move(columnWidths))));
    return *m_sheets.back();
}

// The order of steps matters: forbidden characters turn into spaces first, so that trimming can
// remove them at the ends ("[2024]" becomes "2024"); the length is cut next, and the number that
// tells duplicates apart is added last.
QString Workbook::uniqueName(const QString &name) const
{
    QString cleaned = name;
    for (QChar &c : cleaned) {
        switch (c.unicode()) {
        case '[':
        case ']':
        case ':':
        case '*':
        case '?':
        case '/':
        case '\\':
            c = u' ';
        }
    }
    // A name may not begin or end with an apostrophe: spreadsheet programs refuse the file.
    const auto trimApostrophes = [](QString text) {
        qsizetype start = 0;
        qsizetype end = text.size();
        while (start < end && (text[start] == u'\'' || text[start].isSpace()))
            ++start;
        while (end > start && (text[end - 1] == u'\'' || text[end - 1].isSpace()))
            --end;
        return text.sliced(start, end - start);
    };
    cleaned = trimApostrophes(cleaned);
    // A name made up only of forbidden characters, blanks or apostrophes has nothing left by now.
    if (cleaned.isEmpty())
        cleaned = QStringLiteral("Sheet");
    QString base = _cut(cleaned, _maxSheetNameLength);
    // The cut can expose an apostrophe that stood inside the longer name. The base cannot become
    // empty here, since its first character is not an apostrophe.
    while (base.endsWith(u'\''))
        base.chop(1);

    // Spreadsheet programs ignore case when comparing sheet names, so "Sales" and "SALES" would
    // clash.
    const auto taken = [this](const QString &candidate) {
        const QString lower = candidate.toLower();
        for (const auto &sheet : m_sheets)
            if (sheet->name().toLower() == lower)
                return true;
        return false;
    };
    QString candidate = base;
    for (int k = 2; taken(candidate); ++k) {
        const QString suffix = QStringLiteral(" (%1)").arg(k);
        // The base gives way to the suffix: a 31-unit name keeps 27 units before " (2)" and 26
        // before " (10)". Each k gives a different candidate and the sheets are finite in number,
        // so the loop ends.
        candidate = base.size() + suffix.size() <= _maxSheetNameLength
                        ? base + suffix
                        : _cut(base, _maxSheetNameLength - suffix.size()) + suffix;
    }
    return candidate;
}

QString Workbook::columnName(int index)
{
    std::string name;
    _appendColumnName(name, index);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// Gives the same bytes that save() packs for this sheet, as both go through _writeSheet.
QByteArray Workbook::sheetXml(const Sheet &sheet)
{
    std::string xml;
    _writeSheet(xml, sheet);
    return _bytes(xml);
}

QByteArray Workbook::save()
{
    // A workbook must have at least one sheet. The one added here stays in the workbook after
    // saving, and count has to be taken after it.
    if (m_sheets.empty())
        addSheet(QStringLiteral("Sheet1"));
    const size_t count = m_sheets.size();

    std::string contentTypes(_declaration);
    contentTypes.append(R"(<Types xmlns=")");
    contentTypes.append(_contentTypesNamespace);
    contentTypes.append(R"("><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.)"
                        R"(relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>)"
                        R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-)"
                        R"(officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/styles.xml" )"
                        R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)");
    // The same 1-based number names a sheet's part here, its sheetId and rId in the workbook, its
    // relationship target and its ZIP entry.
    for (size_t i = 1; i <= count; ++i) {
        contentTypes.append(R"(<Override PartName="/xl/worksheets/sheet)");
        _appendInt(contentTypes, (long long)i);
        contentTypes.append(R"(.xml" ContentType="application/vnd.openxmlformats-officedocument.)"
                            R"(spreadsheetml.worksheet+xml"/>)");
    }
    contentTypes.append("</Types>");

    std::string packageRelationships(_declaration);
    packageRelationships.append(R"(<Relationships xmlns=")");
    packageRelationships.append(_packageRelationshipsNamespace);
    packageRelationships.append(R"("><Relationship Id="rId1" Type=")");
    packageRelationships.append(_relationshipsNamespace);
    packageRelationships.append(R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)");

    std::string workbook(_declaration);
    workbook.append(R"(<workbook xmlns=")");
    workbook.append(_mainNamespace);
    workbook.append(R"(" xmlns:r=")");
    workbook.append(_relationshipsNamespace);
    workbook.append(R"("><sheets>)");
    for (size_t i = 1; i <= count; ++i) {
        workbook.append(R"(<sheet name=")");
        // The name stands between quotes, so it needs the escaping for attributes, unlike cell
        // text.
        appendXmlEscaped(workbook, m_sheets[i - 1]->name(), XmlPlace::attribute);
        workbook.append(R"(" sheetId=")");
        _appendInt(workbook, (long long)i);
        workbook.append(R"(" r:id="rId)");
        _appendInt(workbook, (long long)i);
        workbook.append(R"("/>)");
    }
    workbook.append("</sheets></workbook>");

    std::string workbookRelationships(_declaration);
    workbookRelationships.append(R"(<Relationships xmlns=")");
    workbookRelationships.append(_packageRelationshipsNamespace);
    workbookRelationships.append(R"(">)");
    // Sheets take rId1 to rIdN, as the workbook part expects, and the style sheet takes the one
    // after: with three sheets it is rId4. Targets are relative to the xl folder.
    for (size_t i = 1; i <= count + 1; ++i) {
        workbookRelationships.append(R"(<Relationship Id="rId)");
        _appendInt(workbookRelationships, (long long)i);
        workbookRelationships.append(R"(" Type=")");
        workbookRelationships.append(_relationshipsNamespace);
        if (i <= count) {
            workbookRelationships.append(R"(/worksheet" Target="worksheets/sheet)");
            _appendInt(workbookRelationships, (long long)i);
            workbookRelationships.append(R"(.xml"/>)");
        } else {
            workbookRelationships.append(R"(/styles" Target="styles.xml"/>)");
        }
    }
    workbookRelationships.append("</Relationships>");

    std::string styles(_declaration);
    styles.append(_styleSheet);

    // The views only borrow the bytes. The sheet buffer is cleared and refilled on each pass
    // below, so add() must be done with them when it returns.
    const auto view = [](const std::string &text) { return QByteArrayView(text.data(), qsizetype(text.size())); };
    ZipWriter zip;
    zip.add(QStringLiteral("[Content_Types].xml"), view(contentTypes));
    zip.add(QStringLiteral("_rels/.rels"), view(packageRelationships));
    zip.add(QStringLiteral("xl/workbook.xml"), view(workbook));
    zip.add(QStringLiteral("xl/_rels/workbook.xml.rels"), view(workbookRelationships));
    zip.add(QStringLiteral("xl/styles.xml"), view(styles));
    // One buffer serves all sheets, so only one sheet's XML text is held here at a time and its
    // memory is reused.
    std::string sheet;
    for (size_t i = 1; i <= count; ++i) {
        sheet.clear();
        _writeSheet(sheet, *m_sheets[i - 1]);
        zip.add(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i), view(sheet));
    }
    return zip.finish();
}
