#include "core/import/tables/delimited_text.h"

#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/tables/table_reader.h"
#include "core/import/tables/value_parsers.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <array>

// Text files: their characters (UTF-8, Latin-1 or UTF-16, with or without a byte-order mark), and the rows of
// delimited text with the delimiter the table under its titles is written with.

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


// UTF-16 text, with its byte-order mark or told by its zero bytes.
bool isUtf16Text(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
           _utf16WithoutMark(QByteArrayView(bytes)) != Utf16::none;
}

// No control bytes other than tab, line feed, form feed and carriage return: text in any 8-bit encoding.
bool looksLikeText(const QByteArray &bytes)
{
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\f' && u != '\r') || u == 0x7F)
            return false;
    }
    return true;
}

namespace {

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

// Lines of a delimited text looked at to find its delimiter.
constexpr int kDelimiterLines = 400;

// A figure with its paise whose thousands are grouped with commas ("1,23,456.00"): its commas part no cells.
const QRegularExpression &_groupedFigureRe()
{
    static const QRegularExpression re(QStringLiteral("(?<![\\d,.])") + groupedFigurePattern() +
                                       QStringLiteral("\\.\\d{1,2}(?![\\d,])"));
    return re;
}

// The commas of a line that part its cells: those outside quotes and outside a grouped figure.
int _countCommas(QStringView line)
{
    int count = _countOutsideQuotes(line, u',');
    if (count == 0 || !line.contains(u'.'))
        return count;
    auto it = _groupedFigureRe().globalMatch(line);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // A quoted figure's commas were never counted.
        if (line.first(m.capturedStart()).count(u'"') % 2 == 0)
            count -= int(m.capturedView(0).count(u','));
    }
    return std::max(count, 0);
}


// A cell that holds money with its paise or a date written in digits ("1,23,456.00", "(500.00)", "₹1,250.00 Cr",
// "01/04/24", "2024-04-01"): digits with the signs and separators figures and dates use, a currency mark before them
// and a Cr or Dr after. A whole number (a year, an account's number) is neither.
bool _isFigureCell(QStringView cell)
{
    QStringView text = trimmedImportText(cell);
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
        text = trimmedImportText(text.sliced(1, text.size() - 2));
    for (QStringView mark : {QStringView(u"\u20B9"), QStringView(u"rs."), QStringView(u"rs"), QStringView(u"inr")}) {
        if (text.startsWith(mark, Qt::CaseInsensitive)) {
            text = trimmedImportText(text.sliced(mark.size()));
            break;
        }
    }
    if (text.endsWith(u'.'))
        text.chop(1);
    if (text.endsWith(u"cr", Qt::CaseInsensitive) || text.endsWith(u"dr", Qt::CaseInsensitive))
        text = trimmedImportText(text.first(text.size() - 2));
    while (text.endsWith(u')') || text.endsWith(u'-'))
        text.chop(1);
    int digits = 0;
    for (QChar c : text) {
        if (c.isDigit() && c.unicode() < 128)
            ++digits;
        else if (!QStringView(u",./-:(+ ").contains(c))
            return false;
    }
    const qsizetype point = text.lastIndexOf(u'.');
    const bool money = point > 0 && text.size() - point - 1 >= 1 && text.size() - point - 1 <= 2;
    const bool date = text.count(u'/') == 2 || text.count(u'-') == 2 || text.count(u'.') == 2;
    return digits > 0 && (money || date);
}

// Whether a line parted by a candidate holds a cell of figures: a row of a table's body, not a title or a heading.
// A comma inside a figure grouped with commas parts nothing.
bool _holdsFigures(QStringView line, QChar candidate)
{
    QList<std::pair<qsizetype, qsizetype>> grouped; // the spans of grouped figures, whose commas part nothing
    if (candidate == u',' && line.contains(u'.')) {
        auto it = _groupedFigureRe().globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            grouped.append({m.capturedStart(), m.capturedEnd()});
        }
    }
    bool inside = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line[i] == u'"') {
            inside = !inside;
            continue;
        }
        if (i < line.size() && (inside || line[i] != candidate ||
                                std::any_of(grouped.begin(), grouped.end(),
                                            [&](const auto &g) { return i > g.first && i < g.second; })))
            continue;
        if (_isFigureCell(line.sliced(start, i - start)))
            return true;
        start = i + 1;
    }
    return false;
}

// One candidate's longest run: lines in a row (blank lines between them do not part it) that the candidate parts
// into the same number of cells, more than one; how many of them hold figures, how many there are, and their cells.
struct Run
{
    int figureLines = 0;
    int lines = 0;
    int delimiters = 0;

    auto operator<=>(const Run &) const = default;
};

// The delimiter the table is written with: the one that parts a heading row and the rows under it alike. For each
// candidate (comma, tab, semicolon, pipe), the runs of lines it parts into the same number of cells: a table's
// heading and its rows make one run, and the title lines above it (or the account's details, a period) another, or
// none, since a title is seldom parted as the heading is. The candidate whose best run holds the most lines of
// figures wins (a title has none), then the longest run, then the one with more cells, then comma, tab, semicolon,
// pipe in that order. A comma inside a figure grouped with commas ("1,23,456.00", as a tab- or semicolon-separated
// download writes it unquoted) parts nothing. Comma where no candidate parts a line.
QChar _detectDelimiter(QStringView text)
{
    const QChar candidates[] = {u',', u'\t', u';', u'|'};
    std::array<Run, 4> best{};
    std::array<Run, 4> current{};
    int looked = 0;
    qsizetype start = 0;
    while (start < text.size() && looked < kDelimiterLines) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = text.sliced(start, end - start);
        if (!trimmedImportText(line).isEmpty()) {
            ++looked;
            for (size_t k = 0; k < 4; ++k) {
                const int count = k == 0 ? _countCommas(line) : _countOutsideQuotes(line, candidates[k]);
                Run &run = current[k];
                if (count == 0 || count != run.delimiters)
                    run = Run{0, 0, count};
                if (count == 0)
                    continue;
                ++run.lines;
                run.figureLines += _holdsFigures(line, candidates[k]) ? 1 : 0;
                best[k] = std::max(best[k], run);
            }
        }
        start = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
    }
    QChar chosen = u',';
    Run chosenRun{};
    for (size_t k = 0; k < 4; ++k) {
        if (best[k].lines > 0 && best[k] > chosenRun) {
            chosenRun = best[k];
            chosen = candidates[k];
        }
    }
    return chosen;
}

} // namespace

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

