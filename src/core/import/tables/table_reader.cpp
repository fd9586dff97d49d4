#include "core/import/tables/table_reader.h"

#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/tables/zip_reader.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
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

enum class Utf16
{
    none,
    little,
    big,
};

// Whether a UTF-16 code unit is a character of text: no control character but tab, line feed, form feed and
// carriage return.
bool _textUnit(char16_t unit)
{
    return (unit >= 0x20 && unit != 0x7F) || unit == u'\t' || unit == u'\n' || unit == u'\f' || unit == u'\r';
}

// UTF-16 text whose byte-order mark was lost, told by its zero bytes: a text of Latin letters, digits and
// punctuation (a statement's or a sheet's) has a zero in every second byte, on the side its byte order puts the
// high byte, and none on the other, and its characters are no control characters (as a binary file's records
// would be). Text in an 8-bit encoding or UTF-8 has no zero byte at all.
Utf16 _utf16WithoutMark(QByteArrayView data)
{
    const qsizetype pairs = std::min<qsizetype>(data.size() / 2, 4096);
    if (pairs < 2)
        return Utf16::none;
    qsizetype evenZeros = 0;
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        evenZeros += data[2 * i] == 0 ? 1 : 0;
        oddZeros += data[2 * i + 1] == 0 ? 1 : 0;
    }
    const bool little = oddZeros * 2 >= pairs && evenZeros * 20 <= pairs;
    const bool big = evenZeros * 2 >= pairs && oddZeros * 20 <= pairs;
    if (!little && !big)
        return Utf16::none;
    for (qsizetype i = 0; i < pairs; ++i) {
        const auto low = char16_t(static_cast<unsigned char>(data[2 * i + (little ? 0 : 1)]));
        const auto high = char16_t(static_cast<unsigned char>(data[2 * i + (little ? 1 : 0)]));
        if (!_textUnit(char16_t(high << 8 | low)))
            return Utf16::none;
    }
    return little ? Utf16::little : Utf16::big;
}

} // namespace

QString decodeImportedText(const QByteArray &bytes)
{
    QByteArrayView data(bytes);
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        const bool little = data.startsWith("\xFF\xFE");
        QStringDecoder utf16(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::Stateless);
        return utf16.decode(data.sliced(2));
    }
    if (const Utf16 order = _utf16WithoutMark(data); order != Utf16::none) {
        QStringDecoder utf16(order == Utf16::little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::Stateless);
        return utf16.decode(data);
    }
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return QString::fromLatin1(data);
    return text;
}

namespace {

// UTF-16 text, with its byte-order mark or told by its zero bytes.
bool _isUtf16Text(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
           _utf16WithoutMark(QByteArrayView(bytes)) != Utf16::none;
}

// No control bytes other than tab, line feed, form feed and carriage return: text in any 8-bit encoding.
bool _looksLikeText(const QByteArray &bytes)
{
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\f' && u != '\r') || u == 0x7F)
            return false;
    }
    return true;
}

// Occurrences of a candidate on a line, not counting those inside double-quoted stretches.
int _countOutsideQuotes(QStringView line, QChar candidate)
{
    bool inside = false;
    int count = 0;
    for (QChar c : line) {
        if (c == u'"')
            inside = !inside;
        else if (c == candidate && !inside)
            ++count;
    }
    return count;
}

// The candidate that occurs most often on the first non-blank line; comma on a tie with it or without any.
QChar _detectDelimiter(QStringView text)
{
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = text.sliced(start, end - start);
        if (!trimmedImportText(line).isEmpty()) {
            QChar best = u',';
            int bestCount = 0;
            for (QChar candidate : {QChar(u','), QChar(u'\t'), QChar(u';'), QChar(u'|')}) {
                const int count = _countOutsideQuotes(line, candidate);
                if (count > bestCount) {
                    best = candidate;
                    bestCount = count;
                }
            }
            return best;
        }
        if (end >= text.size())
            break;
        start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
    return u',';
}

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

// One row per row element; each cell at the column of its reference, or right of the highest so far.
QList<QStringList> _parseSheetXml(Utf8View xml, const QStringList &sharedStrings, qint64 &cellBudget)
{
    QList<QStringList> rows;
    std::vector<std::pair<int, QString>> cells;
    ElementScanner rowScanner(xml, VARNELO_TAG("row"));
    while (auto row = rowScanner.next()) {
        checkImportCancelled();
        cells.clear();
        int highest = -1;
        ElementScanner cellScanner(row->inner, VARNELO_TAG("c"));
        while (auto cell = cellScanner.next()) {
            int column = _referenceColumn(cell->attributes).value_or(highest + 1);
            if (column < 0 || column >= kMaxWorkbookColumns)
                continue;
            cells.emplace_back(column, _cellValue(_cellText(*cell, sharedStrings)));
            highest = std::max(highest, column);
        }
        cellBudget -= std::max(highest + 1, 1); // an empty row costs about what a cell does
        if (cellBudget < 0)
            throw TableReadException(_tooLargeSentence);
        QStringList line(highest + 1);
        for (auto &[column, text] : cells)
            line[column] = std::move(text);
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
        (bytes.startsWith("\xD0\xCF\x11\xE0") || (!_isUtf16Text(bytes) && !_looksLikeText(bytes))))
        throw TableReadException(_oldFormatSentence);
    DelimitedRows text = readDelimited(decodeImportedText(bytes));
    return {TableSheet{QStringLiteral("Sheet1"), std::move(text.rows), text.lastRowCut, text.lastRowUnended}};
}

DelimitedRows readDelimited(const QString &text)
{
    const char16_t delimiter = _detectDelimiter(text).unicode();
    const char16_t *d = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();

    // A cell is the text from segment up to the current position, unless quotes or a dropped CR made it
    // piecewise: then the pieces gather in buffer. Most cells are one plain slice and are copied once, and no
    // more of it than the longest cell. The buffer stops taking pieces well past the longest cell (room left
    // for white space that trimming takes off), and notes whether it left out more than white space.
    constexpr qsizetype bufferRoom = 2 * kMaxImportedCell + 1;
    QList<QStringList> rows;
    QStringList row;
    QString buffer;
    bool bufferCut = false;
    qsizetype segment = 0;
    bool inside = false;
    const auto takePiece = [&](qsizetype end) {
        const QStringView piece(d + segment, end - segment);
        const qsizetype room = std::max<qsizetype>(bufferRoom - buffer.size(), 0);
        if (piece.size() <= room) {
            buffer.append(piece);
            return;
        }
        buffer.append(piece.first(room));
        bufferCut = bufferCut || !trimmedImportText(piece.sliced(room)).isEmpty();
    };
    const auto endCell = [&](qsizetype end) {
        if (buffer.isEmpty()) {
            row.append(cutImportedText(trimmedImportText(QStringView(d + segment, end - segment)), kMaxImportedCell));
            return;
        }
        takePiece(end);
        if (bufferCut) {
            qsizetype start = 0;
            while (start < buffer.size() && isImportSpace(buffer[start]))
                ++start;
            row.append(markCutText(buffer.sliced(start), kMaxImportedCell));
        } else {
            row.append(cutImportedText(trimmedImportText(buffer), kMaxImportedCell));
        }
        buffer.clear();
        bufferCut = false;
    };
    qsizetype i = 0;
    while (i < n) {
        if (inside) {
            qsizetype quote = i;
            while (quote < n && d[quote] != u'"')
                ++quote;
            if (quote == n)
                break; // an unclosed quote runs to the end of the text
            if (quote + 1 < n && d[quote + 1] == u'"') {
                takePiece(quote + 1); // one of the two quotes is kept
                segment = i = quote + 2;
            } else {
                takePiece(quote);
                segment = i = quote + 1;
                inside = false;
            }
            continue;
        }
        const char16_t c = d[i];
        if (c == u'"') {
            takePiece(i);
            segment = i + 1;
            inside = true;
        } else if (c == u'\n' || c == u'\r') {
            // LF, CR LF and a lone CR each end a line, mixed in one file as they may be.
            if ((rows.size() & 0x3FF) == 0)
                checkImportCancelled();
            endCell(i);
            if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n')
                ++i;
            segment = i + 1;
            const qsizetype width = row.size();
            rows.append(std::move(row));
            row = QStringList();
            row.reserve(width);
        } else if (c == delimiter) {
            if ((row.size() & 0xFFFF) == 0xFFFF)
                checkImportCancelled(); // a line of very many cells
            endCell(i);
            segment = i + 1;
        }
        ++i;
    }
    DelimitedRows out;
    if (!buffer.isEmpty() || segment < n || !row.isEmpty()) {
        endCell(n);
        // The text ends inside a quoted cell, or without a line end in a row shorter than the one before it:
        // the last row is cut off. Without a line end in a row as long as the one before, it may be cut inside
        // its last cell.
        out.lastRowCut = inside || (!rows.isEmpty() && row.size() < rows.last().size());
        out.lastRowUnended = !out.lastRowCut;
        rows.append(std::move(row));
    }
    out.rows = std::move(rows);
    return out;
}

QList<QStringList> parseDelimited(const QString &text)
{
    return readDelimited(text).rows;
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
        sheets.append(TableSheet{sheetName, _parseSheetXml(xml, sharedStrings, cellBudget)});
    }
    return sheets;
}

std::optional<QDate> excelSerialToDate(double serial)
{
    if (!(serial >= 1 && serial <= 80000))
        return std::nullopt;
    return QDate(1899, 12, 30).addDays(qint64(std::floor(serial)));
}
