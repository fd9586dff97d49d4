#include "core/import/tables/table_reader.h"

#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/tables/delimited_text.h"
#include "core/import/tables/html_tables.h"
#include "core/import/tables/value_parsers.h"
#include "core/import/tables/zip_reader.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

const QString _oldFormatSentence = QStringLiteral(
    "The old .xls format cannot be read. Open it and use \"Save as\" \u2192 .xlsx or .csv, then try again.");
const QString _unreadableSentence =
    QStringLiteral("That file is not a readable spreadsheet. Save it as .xlsx or .csv and try again.");
const QString _noSheetsSentence = QStringLiteral("That workbook has no sheets in it.");
const QString _tooLargeSentence = QStringLiteral(
    "That workbook is too large to read. Save the sheet you need as .csv, or split it into smaller files, and try "
    "again.");

} // namespace

namespace {

// "&lt;", "&gt;", "&quot;", "&apos;", decimal references and last "&amp;", one level only.
QString _unescape(QStringView text)
{
    if (!text.contains(u'&'))
        return text.toString();
    QString s = text.toString();
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    if (s.contains(u"&#")) {
        QString out;
        out.reserve(s.size());
        qsizetype i = 0;
        while (i < s.size()) {
            if (s[i] == u'&' && i + 2 < s.size() && s[i + 1] == u'#' && s[i + 2] >= u'0' && s[i + 2] <= u'9') {
                qsizetype j = i + 2;
                char32_t code = 0;
                bool tooLarge = false;
                while (j < s.size() && s[j].unicode() >= '0' && s[j].unicode() <= '9') {
                    code = code * 10 + (s[j].unicode() - '0');
                    if (code > 0x10FFFF) {
                        tooLarge = true;
                        code = 0x110000;
                    }
                    ++j;
                }
                if (j < s.size() && s[j] == u';') {
                    if (tooLarge)
                        throw std::runtime_error("The workbook holds a character reference that is not a character.");
                    if (code > 0xFFFF) {
                        const char32_t both[] = {code};
                        out += QString::fromUcs4(both, 1);
                    } else {
                        out += QChar(char16_t(code));
                    }
                    i = j + 1;
                    continue;
                }
            }
            out += s[i];
            ++i;
        }
        s = std::move(out);
    }
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

// The parts of a package are scanned as their UTF-8 bytes: every character of the markup is ASCII, and no
// byte of a multi-byte UTF-8 sequence is, so only the texts taken out are decoded (malformed sequences as
// U+FFFD, as decoding the whole part would give).
using Utf8View = QByteArrayView;

bool _isWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool _matchesAt(Utf8View text, qsizetype at, Utf8View needle)
{
    return at >= 0 && at + needle.size() <= text.size() &&
           std::memcmp(text.data() + at, needle.data(), size_t(needle.size())) == 0;
}

bool _equals(Utf8View a, Utf8View b)
{
    return a.size() == b.size() && _matchesAt(a, 0, b);
}

// The first occurrence of a needle at or after from, found by its first byte.
qsizetype _find(Utf8View text, Utf8View needle, qsizetype from)
{
    while (true) {
        if (from >= text.size())
            return -1;
        const void *hit = std::memchr(text.data() + from, needle.front(), size_t(text.size() - from));
        if (!hit)
            return -1;
        const qsizetype at = static_cast<const char *>(hit) - text.data();
        if (_matchesAt(text, at, needle))
            return at;
        from = at + 1;
    }
}

qsizetype _findByte(Utf8View text, char c, qsizetype from)
{
    if (from >= text.size())
        return -1;
    const void *hit = std::memchr(text.data() + from, c, size_t(text.size() - from));
    return hit ? static_cast<const char *>(hit) - text.data() : -1;
}

QString _decode(Utf8View bytes)
{
    return QString::fromUtf8(bytes);
}

struct Element
{
    Utf8View attributes;
    Utf8View inner;
};

// Finds the elements of one tag left to right, without overlap: "<tag", a word boundary, the attributes up
// to the first ">", and either "/>" (an empty element) or ">" and the inner text up to the first "</tag>".
// Elements of the same tag nested in each other are not supported.
class ElementScanner
{
public:
    ElementScanner(Utf8View text, Utf8View openTag, Utf8View closeTag)
        : m_text(text), m_open(openTag), m_close(closeTag)
    {
    }

    std::optional<Element> next()
    {
        while (true) {
            const qsizetype at = _find(m_text, m_open, m_pos);
            if (at < 0)
                return std::nullopt;
            const qsizetype after = at + m_open.size();
            if (after >= m_text.size())
                return std::nullopt;
            if (_isWordByte(m_text[after])) {
                m_pos = at + 1;
                continue;
            }
            // Remembered: a run of unclosed openings before one distant ">" must not rescan it each time.
            if (m_gt < after)
                m_gt = _findByte(m_text, '>', after);
            const qsizetype gt = m_gt;
            if (gt < 0)
                return std::nullopt;
            if (gt - 1 >= after && m_text[gt - 1] == '/') {
                m_pos = gt + 1;
                return Element{m_text.sliced(after, gt - 1 - after), {}};
            }
            const qsizetype close = m_noClose ? -1 : _find(m_text, m_close, gt + 1);
            if (close < 0) {
                m_noClose = true; // no later element of this tag can close either
                m_pos = at + 1;
                continue;
            }
            m_pos = close + m_close.size();
            return Element{m_text.sliced(after, gt - after), m_text.sliced(gt + 1, close - gt - 1)};
        }
    }

private:
    Utf8View m_text;
    Utf8View m_open;
    Utf8View m_close;
    qsizetype m_pos = 0;
    qsizetype m_gt = -1; // the first ">" at or after the last element's attributes
    bool m_noClose = false;
};

#define VARNELO_TAG(name) Utf8View("<" name), Utf8View("</" name ">")

// The value of an attribute written name="value", the name standing at a word boundary.
std::optional<Utf8View> _attribute(Utf8View attributes, Utf8View nameWithEquals)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = _find(attributes, nameWithEquals, from);
        if (at < 0)
            return std::nullopt;
        if (at > 0 && _isWordByte(attributes[at - 1])) {
            from = at + 1;
            continue;
        }
        const qsizetype start = at + nameWithEquals.size();
        const qsizetype end = _findByte(attributes, '"', start);
        if (end < 0)
            return std::nullopt;
        return attributes.sliced(start, end - start);
    }
}

// The column of a cell reference such as r="AB12": A is 0, Z is 25, AA is 26. Nothing when the attributes
// hold no reference starting with capital letters; -1 when the column lies beyond the last one (XFD).
std::optional<int> _referenceColumn(Utf8View attributes)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = _find(attributes, "r=\"", from);
        if (at < 0)
            return std::nullopt;
        from = at + 1;
        if (at > 0 && _isWordByte(attributes[at - 1]))
            continue;
        qsizetype i = at + 3;
        if (i >= attributes.size() || attributes[i] < 'A' || attributes[i] > 'Z')
            continue;
        qint64 value = 0;
        for (; i < attributes.size() && attributes[i] >= 'A' && attributes[i] <= 'Z'; ++i) {
            // Stop folding once past the last column, so long letter runs cannot overflow.
            if (value <= kMaxWorkbookColumns)
                value = value * 26 + (attributes[i] - 64);
        }
        return value > kMaxWorkbookColumns ? -1 : int(value - 1);
    }
}

// A text of the part, decoded and unescaped.
QString _text(Utf8View raw)
{
    QString text = _decode(raw);
    return raw.contains('&') ? _unescape(text) : text;
}

// A cell's text as the sheet keeps it: trimmed, and cut to the longest cell.
QString _cellValue(const QString &text)
{
    return cutImportedText(trimImportText(text), kMaxImportedCell);
}

// The inner texts of every element of a tag inside a text, unescaped and joined, as a cell's value. Joining
// stops well past the longest cell, room left for white space that trimming takes off.
QString _joinedTexts(Utf8View text, Utf8View openTag, Utf8View closeTag)
{
    ElementScanner scanner(text, openTag, closeTag);
    auto first = scanner.next();
    if (!first)
        return QString();
    QString joined = _text(first->inner);
    while (joined.size() <= 2 * kMaxImportedCell) {
        const auto element = scanner.next();
        if (!element)
            break;
        joined += _text(element->inner);
    }
    return _cellValue(joined);
}

QStringList _sharedStrings(Utf8View xml)
{
    QStringList table;
    ElementScanner items(xml, VARNELO_TAG("si"));
    while (auto item = items.next()) {
        checkImportCancelled();
        table.append(_joinedTexts(item->inner, VARNELO_TAG("t")));
    }
    return table;
}

QStringList _sheetNames(Utf8View xml)
{
    QStringList names;
    ElementScanner sheets(xml, VARNELO_TAG("sheet"));
    while (auto sheet = sheets.next()) {
        if (auto name = _attribute(sheet->attributes, "name=\""))
            names.append(cutImportedText(_text(*name), kMaxImportedName));
    }
    return names;
}

QString _cellText(const Element &cell, const QStringList &sharedStrings)
{
    const Utf8View type = _attribute(cell.attributes, "t=\"").value_or("n");
    if (_equals(type, "inlineStr"))
        return _joinedTexts(cell.inner, VARNELO_TAG("t"));
    ElementScanner values(cell.inner, VARNELO_TAG("v"));
    const auto value = values.next();
    const Utf8View raw = value ? value->inner : Utf8View();
    if (_equals(type, "s")) {
        bool ok = false;
        const qlonglong index = trimmedImportText(_decode(raw)).toLongLong(&ok);
        return ok && index >= 0 && index < sharedStrings.size() ? sharedStrings.at(index) : QString();
    }
    return _text(raw);
}

// Built-in number formats that write a date (day, month and year, or some of them); the rest write numbers or
// times of day.
bool _builtInDateFormat(int id)
{
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// Whether a number format's code writes a date: a day or a year outside its quoted texts, escapes and bracketed
// sections ("DD/MM/YYYY", "[$-409]d-mmm-yy;@"); a month alone is told from minutes by neither, and is no date.
bool _dateFormatCode(QStringView code)
{
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'\\') {
            ++i;
        } else if (c == u'[') {
            ++bracket;
        } else if (c == u']') {
            bracket = std::max(0, bracket - 1);
        } else if (bracket == 0 && (c == u'd' || c == u'D' || c == u'y' || c == u'Y')) {
            return true;
        }
    }
    return false;
}

// For each cell format of the workbook's styles part, in order, whether it writes a date.
QList<bool> _dateStyles(Utf8View xml)
{
    QHash<int, bool> custom; // numFmtId -> writes a date
    ElementScanner formats(xml, VARNELO_TAG("numFmt"));
    while (auto format = formats.next()) {
        const auto id = _attribute(format->attributes, "numFmtId=\"");
        const auto code = _attribute(format->attributes, "formatCode=\"");
        if (id && code)
            custom.insert(_decode(*id).toInt(), _dateFormatCode(_text(*code)));
    }
    QList<bool> styles;
    ElementScanner lists(xml, VARNELO_TAG("cellXfs"));
    if (const auto list = lists.next()) {
        ElementScanner xfs(list->inner, VARNELO_TAG("xf"));
        while (auto xf = xfs.next()) {
            const int id = _decode(_attribute(xf->attributes, "numFmtId=\"").value_or("0")).toInt();
            styles.append(custom.contains(id) ? custom.value(id) : _builtInDateFormat(id));
        }
    }
    return styles;
}

// Whether a cell holds a number its style writes as a date.
bool _isDateCell(const Element &cell, const QList<bool> &dateStyles)
{
    const Utf8View type = _attribute(cell.attributes, "t=\"").value_or("n");
    if (!_equals(type, "n"))
        return false;
    const auto style = _attribute(cell.attributes, "s=\"");
    if (!style)
        return false;
    bool ok = false;
    const int index = _decode(*style).toInt(&ok);
    return ok && index >= 0 && index < dateStyles.size() && dateStyles[index];
}

// One row per row element; each cell at the column of its reference, or right of the highest so far. The cells
// whose style writes their number as a date are noted in `dates`.
QList<QStringList> _parseSheetXml(Utf8View xml, const QStringList &sharedStrings, const QList<bool> &dateStyles,
                                  qint64 &cellBudget, QHash<qsizetype, QList<int>> &dates)
{
    QList<QStringList> rows;
    std::vector<std::pair<int, QString>> cells;
    ElementScanner rowScanner(xml, VARNELO_TAG("row"));
    while (auto row = rowScanner.next()) {
        checkImportCancelled();
        cells.clear();
        int highest = -1;
        QList<int> dateColumns;
        ElementScanner cellScanner(row->inner, VARNELO_TAG("c"));
        while (auto cell = cellScanner.next()) {
            int column = _referenceColumn(cell->attributes).value_or(highest + 1);
            if (column < 0 || column >= kMaxWorkbookColumns)
                continue;
            cells.emplace_back(column, _cellValue(_cellText(*cell, sharedStrings)));
            if (_isDateCell(*cell, dateStyles) && !cells.back().second.isEmpty())
                dateColumns.append(column);
            highest = std::max(highest, column);
        }
        cellBudget -= std::max(highest + 1, 1); // an empty row costs about what a cell does
        if (cellBudget < 0)
            throw TableReadException(_tooLargeSentence);
        QStringList line(highest + 1);
        for (auto &[column, text] : cells)
            line[column] = std::move(text);
        if (!dateColumns.isEmpty())
            dates.insert(rows.size(), dateColumns);
        rows.append(std::move(line));
    }
    return rows;
}

// The number in a sheet part's name ("xl/worksheets/sheet12.xml" is 12); 0 without one.
qint64 _sheetIndex(QStringView name)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = name.indexOf(u"sheet", from);
        if (at < 0)
            return 0;
        from = at + 1;
        qsizetype i = at + 5;
        qint64 number = 0;
        while (i < name.size() && name[i] >= u'0' && name[i] <= u'9') {
            number = std::min<qint64>(number * 10 + (name[i].unicode() - '0'), qint64(1) << 53);
            ++i;
        }
        if (i > at + 5 && name.sliced(i).startsWith(u".xml"))
            return number;
    }
}

// An XML Spreadsheet 2003 (the XML workbook banks' servers write under a name ending in .xls): it declares itself
// as XML and holds worksheets.
bool _isSpreadsheetXml(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isImportSpace(text[i]))
        ++i;
    return text.sliced(i).startsWith(u"<?xml") && text.contains(u"<Worksheet") && text.contains(u"<Row");
}

// A spreadsheet cell's text without the markup a rich text puts in it ("<Font>"), unescaped once the markup is gone,
// so that an escaped "&lt;" stays a character of the text.
QString _plainCellText(Utf8View raw)
{
    if (!raw.contains('<'))
        return _text(raw);
    QByteArray plain;
    plain.reserve(raw.size());
    bool inTag = false;
    for (const char c : raw) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag)
            plain += c;
    }
    return _text(plain);
}

// The whole number of an ss:Index or ss:MergeAcross attribute, within a sheet's columns; `missing` without one.
int _spreadsheetNumber(Utf8View attributes, Utf8View name, int missing)
{
    const auto value = _attribute(attributes, name);
    if (!value)
        return missing;
    bool ok = false;
    const int number = _decode(*value).toInt(&ok);
    return ok ? std::clamp(number, 0, kMaxWorkbookColumns) : missing;
}

// The sheets of an XML Spreadsheet 2003: each Worksheet's rows (a row or a cell placed by its ss:Index, a cell
// spanning columns by ss:MergeAcross), a date cell (of type DateTime) written as its date in ISO form.
QList<TableSheet> _readSpreadsheetXml(const QString &text, const WorkbookLimits &limits)
{
    const QByteArray bytes = text.toUtf8();
    qint64 cellBudget = limits.maxCells;
    QList<TableSheet> sheets;
    ElementScanner sheetScanner(bytes, VARNELO_TAG("Worksheet"));
    while (auto worksheet = sheetScanner.next()) {
        TableSheet sheet;
        const auto name = _attribute(worksheet->attributes, "ss:Name=\"");
        sheet.name = name ? cutImportedText(_text(*name), kMaxImportedName) : QString();
        if (sheet.name.isEmpty())
            sheet.name = QStringLiteral("Sheet%1").arg(sheets.size() + 1);
        ElementScanner rowScanner(worksheet->inner, VARNELO_TAG("Row"));
        while (auto row = rowScanner.next()) {
            checkImportCancelled();
            const int index = _spreadsheetNumber(row->attributes, "ss:Index=\"", 0);
            while (index > sheet.rows.size() + 1 && cellBudget-- > 0)
                sheet.rows.append(QStringList{QString()});
            QStringList cells;
            ElementScanner cellScanner(row->inner, VARNELO_TAG("Cell"));
            while (auto cell = cellScanner.next()) {
                const int at = _spreadsheetNumber(cell->attributes, "ss:Index=\"", int(cells.size()) + 1) - 1;
                while (cells.size() < at)
                    cells.append(QString());
                ElementScanner dataScanner(cell->inner, VARNELO_TAG("Data"));
                const auto data = dataScanner.next();
                QString value = data ? _cellValue(_plainCellText(data->inner)) : QString();
                if (data && _equals(_attribute(data->attributes, "ss:Type=\"").value_or(""), "DateTime") &&
                    QDate::fromString(value.left(10), Qt::ISODate).isValid())
                    value = value.left(10);
                cells.append(value);
                for (int k = _spreadsheetNumber(cell->attributes, "ss:MergeAcross=\"", 0); k > 0; --k)
                    cells.append(QString());
                // Placed and merged cells count as they are made, not once the row is whole.
                if (cells.size() > cellBudget)
                    throw TableReadException(_tooLargeSentence);
            }
            cellBudget -= std::max<qsizetype>(cells.size(), 1);
            if (cellBudget < 0)
                throw TableReadException(_tooLargeSentence);
            sheet.rows.append(std::move(cells));
        }
        sheets.append(std::move(sheet));
    }
    if (sheets.isEmpty())
        throw TableReadException(_noSheetsSentence);
    return sheets;
}

// The tables of a web page, each a sheet.
QList<TableSheet> _readHtml(const QString &text, const WorkbookLimits &limits)
{
    qint64 cellBudget = limits.maxCells;
    QList<TableSheet> sheets;
    for (QList<QStringList> &rows : readHtmlTables(text, cellBudget))
        sheets.append(TableSheet{QStringLiteral("Table %1").arg(sheets.size() + 1), std::move(rows)});
    if (cellBudget < 0)
        throw TableReadException(_tooLargeSentence);
    if (sheets.isEmpty())
        sheets.append(TableSheet{QStringLiteral("Sheet1"), {}});
    return sheets;
}

} // namespace

bool TableSheet::isEmpty() const
{
    for (const QStringList &row : rows) {
        for (const QString &cell : row) {
            if (!trimmedImportText(cell).isEmpty())
                return false;
        }
    }
    return true;
}

TableReadException::TableReadException(QString sentence) : message(std::move(sentence)), m_what(message.toUtf8()) {}

const char *TableReadException::what() const noexcept
{
    return m_what.constData();
}

QList<TableSheet> readTableBytes(const QByteArray &bytes, const QString &fileName, const WorkbookLimits &limits)
{
    const QString name = fileName.toLower();
    if ((bytes.size() > 4 && bytes.startsWith("PK\x03\x04")) || name.endsWith(u".xlsx") || name.endsWith(u".xlsm"))
        return readXlsx(bytes, limits);
    // Banks' "Excel" downloads are often tab-separated text named .xls (UTF-16 "Unicode text" among them): only a
    // real legacy workbook (an OLE compound file) or bytes that are not text get the old-format sentence.
    if (name.endsWith(u".xls") &&
        (bytes.startsWith("\xD0\xCF\x11\xE0") || (!isUtf16Text(bytes) && !looksLikeText(bytes))))
        throw TableReadException(_oldFormatSentence);
    // A file is read as what it is, whatever its name: a web page's tables, an XML spreadsheet, or delimited text.
    const QString decoded = decodeImportedText(bytes);
    if (_isSpreadsheetXml(decoded))
        return _readSpreadsheetXml(decoded, limits);
    if (looksLikeHtmlTable(decoded))
        return _readHtml(decoded, limits);
    DelimitedRows text = readDelimited(decoded);
    return {TableSheet{QStringLiteral("Sheet1"), std::move(text.rows), text.lastRowCut, text.lastRowUnended}};
}

QList<TableSheet> readXlsx(const QByteArray &bytes, const WorkbookLimits &limits)
{
    QList<ZipEntry> entries;
    try {
        entries = readZip(bytes, limits.zip);
    } catch (const ZipFormatException &) {
        throw TableReadException(_unreadableSentence);
    } catch (const ZipLimitException &) {
        throw TableReadException(_tooLargeSentence);
    }

    QHash<QString, qsizetype> byName; // the later of two equal names wins
    for (qsizetype i = 0; i < entries.size(); ++i)
        byName.insert(entries[i].name, i);
    const auto part = [&](const QString &name) -> Utf8View {
        const auto found = byName.constFind(name);
        return found == byName.constEnd() ? Utf8View() : Utf8View(entries[*found].bytes);
    };

    const QStringList sharedStrings = _sharedStrings(part(QStringLiteral("xl/sharedStrings.xml")));
    const QStringList names = _sheetNames(part(QStringLiteral("xl/workbook.xml")));
    const QList<bool> dateStyles = _dateStyles(part(QStringLiteral("xl/styles.xml")));

    std::vector<std::pair<qint64, qsizetype>> sheetParts; // (number in the name, entry index)
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].name.startsWith(u"xl/worksheets/sheet"))
            sheetParts.emplace_back(_sheetIndex(entries[i].name), i);
    }
    if (sheetParts.empty())
        throw TableReadException(_noSheetsSentence);
    std::stable_sort(sheetParts.begin(), sheetParts.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });

    qint64 cellBudget = limits.maxCells;
    QList<TableSheet> sheets;
    for (qsizetype j = 0; j < qsizetype(sheetParts.size()); ++j) {
        const Utf8View xml = entries[sheetParts[j].second].bytes;
        const QString sheetName =
            j < names.size() && !names[j].isEmpty() ? names[j] : QStringLiteral("Sheet%1").arg(j + 1);
        TableSheet sheet{sheetName, {}};
        sheet.rows = _parseSheetXml(xml, sharedStrings, dateStyles, cellBudget, sheet.dateCells);
        sheets.append(std::move(sheet));
    }
    return sheets;
}

std::optional<QDate> excelSerialToDate(double serial)
{
    if (!(serial >= 1 && serial <= 80000))
        return std::nullopt;
    return QDate(1899, 12, 30).addDays(qint64(std::floor(serial)));
}
