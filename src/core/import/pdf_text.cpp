#include "core/import/pdf_text.h"

#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/pdf_streams.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// One shown text run: the text position when it was shown and the joined strings of the operator.
struct _PositionedText
{
    double x = 0;
    double y = 0;
    QString text;
};

bool _isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool _isOperatorStart(char c)
{
    return _isLetter(c) || c == '*' || c == '\'' || c == '"';
}

bool _isOperatorChar(char c)
{
    return _isOperatorStart(c) || pdfbytes::isDigit(c);
}

// A string's characters, kept up to the longest text a string may give (kMaxImportedCell) and then cut with
// "…": a string of any length costs no more than that.
class _StringText
{
public:
    void put(QChar c)
    {
        if (m_text.size() < kMaxImportedCell)
            m_text += c;
        else
            m_cut = true;
    }
    bool full() const { return m_cut; }
    QString take() { return m_cut ? markCutText(m_text, kMaxImportedCell) : std::move(m_text); }

private:
    QString m_text;
    bool m_cut = false;
};

// A literal string from its "(" at i; i moves past the closing ")" (or to the end of the stream).
QString _readLiteralString(const QByteArray &s, qsizetype &i)
{
    _StringText out;
    int depth = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const char c = s[i];
        if (c == '(') {
            ++depth;
            if (depth >= 2)
                out.put(QChar(u'('));
            ++i;
        } else if (c == ')') {
            ++i;
            if (depth <= 1)
                return out.take();
            out.put(QChar(u')'));
            --depth;
        } else if (c == '\\') {
            if (i + 1 >= n) {
                i = n;
                return out.take();
            }
            const char e = s[i + 1];
            i += 2;
            switch (e) {
            case 'n':
                out.put(QChar(u'\n'));
                break;
            case 'r':
                out.put(QChar(u'\r'));
                break;
            case 't':
                out.put(QChar(u'\t'));
                break;
            case 'b':
            case 'f':
                out.put(QChar(u' '));
                break;
            case '\n':
                break; // line continuation
            default:
                if (e >= '0' && e <= '7') {
                    int code = e - '0';
                    for (int digits = 1; digits < 3 && i < n && s[i] >= '0' && s[i] <= '7'; ++digits, ++i)
                        code = code * 8 + (s[i] - '0');
                    out.put(QChar(char16_t(code)));
                } else {
                    out.put(QChar(char16_t(uchar(e))));
                }
            }
        } else {
            out.put(QChar(char16_t(uchar(c))));
            ++i;
        }
    }
    return out.take();
}

// The text of a hex string's inside: two-byte codes when every group of four digits begins with 00,
// one byte per pair of digits (NULs dropped) otherwise. An odd last digit is followed by 0.
QString _readHexString(QByteArrayView inside)
{
    qsizetype count = 0;
    bool leadingZeros = true;
    for (char c : inside) {
        if (!pdfbytes::isHexDigit(c))
            continue;
        if (count % 4 < 2 && c != '0')
            leadingZeros = false;
        ++count;
    }
    const bool twoByte = leadingZeros && count >= 8 && (count + count % 2) % 4 == 0;
    _StringText out;
    int digits[4];
    int held = 0;
    const int group = twoByte ? 4 : 2;
    const auto putGroup = [&] {
        const int code = digits[group - 2] * 16 + digits[group - 1];
        if (twoByte || code != 0)
            out.put(QChar(char16_t(code)));
        held = 0;
    };
    for (char c : inside) {
        if (out.full())
            break;
        if (!pdfbytes::isHexDigit(c))
            continue;
        digits[held++] = pdfbytes::hexValue(c);
        if (held == group)
            putGroup();
    }
    if (held > 0 && !out.full()) {
        digits[held++] = 0;
        if (held == group)
            putGroup();
    }
    return out.take();
}

// A number token of a content stream; nothing when it does not read as a finite number.
std::optional<double> _readNumber(QByteArrayView token)
{
    if (token.startsWith('+'))
        token = token.sliced(1);
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (token.isEmpty() || error != std::errc() || end != token.data() + token.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// How far a stream is walked between two looks at whether the read was abandoned.
constexpr qsizetype kCancelCheckBytes = 1 << 16;

// Walks a content stream's strings, numbers (when asked) and operators. After every operator the
// collected strings and numbers are handed over and then discarded.
template <class OnOperator> void _walk(const QByteArray &s, bool withNumbers, OnOperator onOperator)
{
    // Operators read at most their last six numbers, and show one text: past the longest, what an operator
    // collects is passed over.
    constexpr qsizetype keptNumbers = 6;
    QStringList strings;
    qsizetype collected = 0;
    QList<double> numbers;
    const auto collect = [&](QString text) {
        if (collected <= kMaxImportedCell) {
            collected += text.size();
            strings.append(std::move(text));
        }
    };
    const qsizetype n = s.size();
    qsizetype i = 0;
    qsizetype nextCheck = 0;
    while (i < n) {
        if (i >= nextCheck) {
            checkImportCancelled();
            nextCheck = i + kCancelCheckBytes;
        }
        const char c = s[i];
        if (c == '(') {
            collect(_readLiteralString(s, i));
        } else if (c == '<') {
            if (i + 1 >= n || s[i + 1] == '<') {
                ++i;
                continue;
            }
            const qsizetype close = s.indexOf('>', i);
            if (close < 0)
                return; // an unclosed hex string ends the reading of the stream
            collect(_readHexString(QByteArrayView(s).sliced(i + 1, close - i - 1)));
            i = close + 1;
        } else if (_isOperatorStart(c)) {
            qsizetype j = i + 1;
            while (j < n && _isOperatorChar(s[j]))
                ++j;
            onOperator(QByteArrayView(s).sliced(i, j - i), strings, numbers);
            strings.clear();
            collected = 0;
            numbers.clear();
            i = j;
        } else if (withNumbers && (pdfbytes::isDigit(c) || c == '.' || c == '+' || c == '-')) {
            qsizetype j = i + 1;
            while (j < n && (pdfbytes::isDigit(s[j]) || s[j] == '.' || s[j] == '-'))
                ++j;
            if (const auto number = _readNumber(QByteArrayView(s).sliced(i, j - i))) {
                if (numbers.size() == keptNumbers)
                    numbers.removeFirst();
                numbers.append(*number);
            }
            i = j;
        } else {
            ++i; // "[", "]", "/", white space and everything else
        }
    }
}

// A PDF matrix [a b c d e f]: a point (x, y) goes to (a x + c y + e, b x + d y + f).
struct _Matrix
{
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // This matrix followed by `then`: this × then in the format's row-vector convention.
    _Matrix times(const _Matrix &then) const
    {
        return {a * then.a + b * then.c,         a * then.b + b * then.d,         c * then.a + d * then.c,
                c * then.b + d * then.d,         e * then.a + f * then.c + then.e, e * then.b + f * then.d + then.f};
    }
};

_Matrix _lastSix(const QList<double> &numbers)
{
    const qsizetype n = numbers.size();
    return {numbers[n - 6], numbers[n - 5], numbers[n - 4], numbers[n - 3], numbers[n - 2], numbers[n - 1]};
}

// Two text positions whose y differ by no more than this stand on one line, as in the rows of the
// position-ordered reading.
constexpr double kSameLineY = 2;

// Text written line by line, each line kept up to the longest (kMaxImportedCell) and then cut with "…".
class _LineText
{
public:
    void append(const QStringList &pieces)
    {
        for (const QString &piece : pieces) {
            if (m_cut)
                return;
            const qsizetype room = kMaxImportedCell - m_line;
            if (piece.size() <= room) {
                m_text += piece;
                m_line += piece.size();
                continue;
            }
            if (room > 0) {
                m_text += markCutText(QStringView(piece).first(room), room);
            } else {
                // The line is full: its last character gives way to the mark.
                m_text.chop(m_text.size() >= 2 && m_text.back().isLowSurrogate() ? 2 : 1);
                m_text += QChar(0x2026);
            }
            m_cut = true;
        }
    }
    void breakLine()
    {
        m_text += u'\n';
        m_line = 0;
        m_cut = false;
    }
    QString take() { return std::move(m_text); }

private:
    QString m_text;
    qsizetype m_line = 0;
    bool m_cut = false;
};

// The plain text of a stream in stream order: a line break at each operator that moves to a new line, and at a
// Tm that places the text at another y (generators that place every line, or every cell, with Tm); a Tm along
// the same line writes a space, so that cells placed side by side do not run together.
QString _textFromContentStream(const QByteArray &stream)
{
    _LineText out;
    _Matrix line;
    double leading = 0;
    const auto moveLine = [&](double tx, double ty) { line = _Matrix{1, 0, 0, 1, tx, ty}.times(line); };
    _walk(stream, true, [&](QByteArrayView op, const QStringList &strings, const QList<double> &numbers) {
        if (op == "Tj" || op == "TJ") {
            out.append(strings);
        } else if (op == "'" || op == "\"") {
            out.breakLine();
            out.append(strings);
            moveLine(0, -leading);
        } else if (op == "Td" || op == "TD" || op == "T*" || op == "ET") {
            out.breakLine();
            if (op == "T*") {
                moveLine(0, -leading);
            } else if (op != "ET" && numbers.size() >= 2) {
                moveLine(numbers[numbers.size() - 2], numbers.last());
                if (op == "TD")
                    leading = -numbers.last();
            }
        } else if (op == "TL" && !numbers.isEmpty()) {
            leading = numbers.last();
        } else if (op == "BT") {
            line = _Matrix();
        } else if (op == "Tm" && numbers.size() >= 6) {
            const _Matrix placed = _lastSix(numbers);
            if (!(std::abs(placed.f - line.f) <= kSameLineY))
                out.breakLine();
            else if (placed.e != line.e)
                out.append(QStringList{QStringLiteral(" ")});
            line = placed;
        }
    });
    return out.take();
}

// The text runs of a stream at their positions on the page: the text matrix within the graphics state's
// transformation, as the format places them. BT starts each text object at the origin; the leading carries.
QList<_PositionedText> _positionedItemsFromContentStream(const QByteArray &stream)
{
    QList<_PositionedText> runs;
    QList<_Matrix> saved;
    _Matrix ctm;
    _Matrix line; // the text line matrix; the text matrix equals it, as runs do not advance
    double leading = 0;
    const auto moveLine = [&](double tx, double ty) { line = _Matrix{1, 0, 0, 1, tx, ty}.times(line); };
    const auto emitRun = [&](const QStringList &strings) {
        const QString text = cutImportedText(strings.join(QString()), kMaxImportedCell);
        if (trimmedImportText(text).isEmpty())
            return;
        const _Matrix place = line.times(ctm);
        runs.append({place.e, place.f, text});
    };
    _walk(stream, true, [&](QByteArrayView op, const QStringList &strings, const QList<double> &numbers) {
        const qsizetype count = numbers.size();
        if (op == "q") {
            if (saved.size() < 64) // deeper nesting than any real page keeps the innermost state
                saved.append(ctm);
        } else if (op == "Q") {
            if (!saved.isEmpty())
                ctm = saved.takeLast();
        } else if (op == "cm") {
            if (count >= 6)
                ctm = _lastSix(numbers).times(ctm);
        } else if (op == "BT") {
            line = _Matrix();
        } else if (op == "Tm") {
            if (count >= 6)
                line = _lastSix(numbers);
        } else if (op == "Td" || op == "TD") {
            if (count >= 2) {
                moveLine(numbers[count - 2], numbers[count - 1]);
                if (op == "TD")
                    leading = -numbers[count - 1];
            }
        } else if (op == "TL") {
            if (count >= 1)
                leading = numbers[count - 1];
        } else if (op == "T*") {
            moveLine(0, -leading);
        } else if (op == "Tj" || op == "TJ") {
            emitRun(strings);
        } else if (op == "'" || op == "\"") {
            moveLine(0, -leading);
            emitRun(strings);
        }
    });
    return runs;
}

// An order on positions that stays consistent when sums have run to infinity or NaN.
bool _less(double a, double b)
{
    if (std::isnan(a))
        return !std::isnan(b);
    if (std::isnan(b))
        return false;
    return a < b;
}

// Rows top first: a run joins the last row when its y is within 2 of that row's first run.
QStringList _reconstructRows(QList<_PositionedText> runs)
{
    std::stable_sort(runs.begin(), runs.end(), [](const _PositionedText &a, const _PositionedText &b) {
        if (_less(b.y, a.y))
            return true;
        if (_less(a.y, b.y))
            return false;
        return _less(a.x, b.x);
    });
    QList<QList<_PositionedText>> rows;
    for (_PositionedText &run : runs) {
        checkImportCancelled();
        if (!rows.isEmpty() && std::abs(run.y - rows.last().first().y) <= 2)
            rows.last().append(std::move(run));
        else
            rows.append({std::move(run)});
    }
    QStringList lines;
    for (QList<_PositionedText> &row : rows) {
        std::stable_sort(row.begin(), row.end(),
                         [](const _PositionedText &a, const _PositionedText &b) { return _less(a.x, b.x); });
        QString line;
        for (const _PositionedText &run : row) {
            if (line.size() > kMaxImportedCell)
                break;
            if (!line.isEmpty())
                line += QStringLiteral("  ");
            line += run.text;
        }
        lines.append(cutImportedText(line, kMaxImportedCell));
    }
    return lines;
}

// One space for runs of spaces and tabs, control characters as spaces, lines trimmed, no leading blank
// line, runs of blank lines as one, no blank lines at the end.
QString _tidy(const QString &text)
{
    QStringList kept;
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        QString line;
        line.reserve(end - start);
        bool inBlank = false;
        for (qsizetype i = start; i < end; ++i) {
            char16_t c = text[i].unicode();
            if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
                c = u' ';
            if (c == u' ' || c == u'\t') {
                if (!inBlank)
                    line += u' ';
                inBlank = true;
            } else {
                line += QChar(c);
                inBlank = false;
            }
        }
        line = trimImportText(line);
        if (!line.isEmpty() || (!kept.isEmpty() && !kept.last().isEmpty()))
            kept.append(line);
        if (end >= n)
            break;
        start = end + (text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n' ? 2 : 1);
    }
    while (!kept.isEmpty() && kept.last().isEmpty())
        kept.removeLast();
    return kept.join(u'\n');
}

} // namespace

bool looksLikePdf(const QByteArray &bytes)
{
    return bytes.size() > 4 && bytes.startsWith("%PDF");
}

QString extractPdfText(const QByteArray &bytes, const PdfLimits &limits)
{
    QString all;
    for (const QByteArray &stream : pdfContentStreams(bytes, limits)) {
        all += _textFromContentStream(stream);
        all += u'\n';
    }
    return _tidy(all);
}

QString extractPdfTextByPosition(const QByteArray &bytes, const PdfLimits &limits)
{
    QString all;
    for (const QByteArray &stream : pdfContentStreams(bytes, limits)) {
        for (const QString &line : _reconstructRows(_positionedItemsFromContentStream(stream))) {
            all += line;
            all += u'\n';
        }
    }
    return _tidy(all);
}

QList<QList<PositionedWord>> extractPdfWordsByPage(const QByteArray &bytes, const PdfLimits &limits)
{
    constexpr double charWidth = 4.2;
    QList<QList<PositionedWord>> pages;
    for (const QByteArray &stream : pdfContentStreams(bytes, limits)) {
        QList<PositionedWord> words;
        for (const _PositionedText &run : _positionedItemsFromContentStream(stream)) {
            double x = run.x;
            qsizetype i = 0;
            const qsizetype n = run.text.size();
            while (i < n) {
                while (i < n && isImportSpace(run.text[i]))
                    ++i;
                const qsizetype start = i;
                while (i < n && !isImportSpace(run.text[i]))
                    ++i;
                if (i > start) {
                    const double right = x + charWidth * double(i - start);
                    words.append({run.text.sliced(start, i - start), x, right, run.y});
                    x = right + charWidth;
                }
            }
        }
        pages.append(std::move(words));
    }
    return pages;
}

bool PdfTextRead::hasText() const
{
    return !trimmedImportText(plain).isEmpty() || !trimmedImportText(byPosition).isEmpty();
}

PdfTextRead readPdfText(const QByteArray &bytes, const PdfLimits &limits)
{
    PdfTextRead read;
    if (bytes.isEmpty()) {
        read.state = PdfFileState::empty;
        return read;
    }
    if (!looksLikePdf(bytes)) {
        read.state = PdfFileState::notPdf;
        return read;
    }
    read.plain = extractPdfText(bytes, limits);
    read.byPosition = extractPdfTextByPosition(bytes, limits);
    read.wordsByPage = extractPdfWordsByPage(bytes, limits);
    return read;
}
