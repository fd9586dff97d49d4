#include "core/printing/escpos_encoder.h"

#include <QList>

#include <algorithm>

namespace {

constexpr char _esc = 0x1B;
constexpr char _gs = 0x1D;
constexpr char _fs = 0x1C;
constexpr char _lf = 0x0A;
// Dots of one character at normal width.
constexpr int _charDots = 12;
// A right-aligned text ends this many dots before its column's end.
constexpr int _rightGap = 5;

char _justification(TicketAlign align)
{
    switch (align) {
    case TicketAlign::centre:
        return 0x31;
    case TicketAlign::right:
        return 0x32;
    case TicketAlign::left:
        break;
    }
    return 0x30;
}

// The Latin-1 line in lines of at most `width` characters, broken at spaces: the spaces at a break are
// dropped, a word longer than a line is cut, and the line's leading indent (when under half the width) starts
// every piece, so a wrapped "  2.50 MTR x 121.00" stays indented. A line that fits is returned as it is.
std::vector<QByteArray> _wrap(const QByteArray &line, int width)
{
    if (width < 1 || line.size() <= width)
        return {line};
    qsizetype indent = 0;
    while (indent < line.size() && line[indent] == ' ')
        ++indent;
    const QByteArray hang(indent * 2 < width ? indent : 0, ' ');
    std::vector<QByteArray> pieces;
    QByteArray current = hang;
    bool started = false; // a word is on the current piece
    for (qsizetype at = indent; at < line.size();) {
        qsizetype wordStart = at;
        while (wordStart < line.size() && line[wordStart] == ' ')
            ++wordStart;
        if (wordStart == line.size())
            break; // trailing spaces
        qsizetype wordEnd = wordStart;
        while (wordEnd < line.size() && line[wordEnd] != ' ')
            ++wordEnd;
        const QByteArray gap = line.mid(at, wordStart - at);
        QByteArray word = line.mid(wordStart, wordEnd - wordStart);
        at = wordEnd;
        if (started) {
            if (current.size() + gap.size() + word.size() <= width) {
                current += gap + word;
                continue;
            }
            pieces.push_back(current);
            current = hang;
        }
        while (current.size() + word.size() > width) {
            const qsizetype room = width - current.size();
            pieces.push_back(current + word.left(room));
            word = word.mid(room);
            current = hang;
        }
        current += word;
        started = true;
    }
    if (started || pieces.empty())
        pieces.push_back(current);
    return pieces;
}

} // namespace

QByteArray latin1ForTicket(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const uint point : text.toUcs4()) {
        if (point < 0x20 || (point >= 0x7F && point <= 0x9F)) {
            out.append(' ');
            continue;
        }
        switch (point) {
        case 0x2019: // right single quotation mark
        case 0x00B4: // acute accent
            out.append('\'');
            continue;
        case 0x00BB: // right-pointing double angle quotation mark
            out.append('"');
            continue;
        case 0x00A0: // no-break space
            out.append(' ');
            continue;
        case 0x2022: // bullet
            out.append('.');
            continue;
        default:
            break;
        }
        if (point > 0xFF) {
            const char32_t one = char32_t(point);
            throw TicketEncodingError(QStringLiteral("The receipt printer cannot print \"%1\" (in \"%2\")")
                                          .arg(QString::fromUcs4(&one, 1), text)
                                          .toStdString());
        }
        out.append(char(point));
    }
    return out;
}

EscPosEncoder::EscPosEncoder(PaperSize paper) : m_paper(paper) {}

int EscPosEncoder::dotWidth() const { return m_paper == PaperSize::mm80 ? 576 : 384; }

int EscPosEncoder::charsPerLine() const { return m_paper == PaperSize::mm80 ? 48 : 32; }

int EscPosEncoder::edgeDot(int width, int twelfths) { return twelfths <= 0 ? 0 : width * twelfths / 12 - 1; }

int EscPosEncoder::columnRoom(int startDot, int endDot) { return std::max(0, (endDot - _rightGap - startDot) / _charDots); }

void EscPosEncoder::reset()
{
    m_bytes.append(_esc).append('@');
    m_style = TicketStyle{};
}

void EscPosEncoder::applyStyle(const TicketStyle &style)
{
    if (style.align != m_style.align)
        m_bytes.append(_esc).append('a').append(_justification(style.align));
    if (style.bold != m_style.bold)
        m_bytes.append(_esc).append('E').append(char(style.bold ? 1 : 0));
    if (style.doubleSize != m_style.doubleSize)
        m_bytes.append(_gs).append('!').append(char(style.doubleSize ? 0x11 : 0x00));
    m_style = style;
    // Cancel Kanji character mode, so every byte is one character of the code table.
    m_bytes.append(_fs).append('.');
}

void EscPosEncoder::position(int dot)
{
    m_bytes.append(_esc).append('$').append(char(dot & 0xFF)).append(char((dot >> 8) & 0xFF));
}

void EscPosEncoder::text(const QString &line, const TicketStyle &style)
{
    // Encoded first, so a line that cannot be written leaves nothing behind.
    const QByteArray encoded = latin1ForTicket(line);
    TicketStyle fitted = style;
    if (fitted.doubleSize && encoded.size() > charsPerLine() / 2)
        fitted.doubleSize = false; // a large total or name kept whole at normal size rather than broken
    for (const QByteArray &piece : _wrap(encoded, fitted.doubleSize ? charsPerLine() / 2 : charsPerLine())) {
        position(0);
        applyStyle(fitted);
        m_bytes.append(piece);
        m_bytes.append(_lf);
    }
}

void EscPosEncoder::row(const std::vector<TicketColumn> &columns)
{
    struct Placed
    {
        int start;
        int end;
        TicketAlign align;
        std::vector<QByteArray> pieces;
    };
    std::vector<Placed> placed;
    int at = 0;
    size_t lines = 1;
    for (const TicketColumn &column : columns) {
        const QByteArray encoded = latin1ForTicket(column.text); // fails before anything of the row is written
        const int start = edgeDot(dotWidth(), at);
        at += column.twelfths;
        const int end = edgeDot(dotWidth(), at);
        placed.push_back({start, end, column.align, _wrap(encoded, columnRoom(start, end))});
        lines = std::max(lines, placed.back().pieces.size());
    }
    for (size_t line = 0; line < lines; ++line) {
        for (const Placed &column : placed) {
            // The first row line writes every column; the following ones only the columns that go on.
            if (line >= column.pieces.size())
                continue;
            const QByteArray &piece = column.pieces[line];
            const int length = int(piece.size());
            const int dot = column.align == TicketAlign::right ? std::max(column.start, column.end - _rightGap - length * _charDots)
                                                                : column.start;
            position(dot);
            applyStyle(TicketStyle{false, column.align, false});
            m_bytes.append(piece);
        }
        m_bytes.append(_lf);
    }
}

void EscPosEncoder::feed(int lines) { m_bytes.append(_esc).append('d').append(char(std::clamp(lines, 0, 255))); }

void EscPosEncoder::cut()
{
    m_bytes.append(QByteArray(5, _lf));
    m_bytes.append(_gs).append('V').append('0');
}
