#pragma once

#include <QByteArray>
#include <QColor>
#include <QPainterPath>
#include <QString>

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>

// The pieces of PDF syntax PdfWriter writes content and objects with.
namespace printing::pdfsyntax {

// Numbers as PDF writes them: at most three decimals, no exponent, no trailing zeros.
inline void pdfNumber(std::string &out, double v)
{
    long long m = std::llround(v * 1000.0);
    if (m < 0) {
        out += '-';
        m = -m;
    }
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, m / 1000).ptr;
    out.append(buf, end);
    int frac = int(m % 1000);
    if (frac == 0)
        return;
    out += '.';
    const char digits[3] = {char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10)};
    int n = 3;
    while (digits[n - 1] == '0')
        --n;
    out.append(digits, size_t(n));
}

// An operator's operands, each followed by a blank.
inline void pdfOperands(std::string &out, std::initializer_list<double> operands)
{
    for (const double v : operands) {
        pdfNumber(out, v);
        out += ' ';
    }
}

inline void pdfInt(std::string &out, long long v)
{
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// A two-byte code in a literal string: the bytes as they are but for the string's delimiters, its escape and a
// carriage return (which a reader would take for an end of line).
inline void pdfCode(std::string &out, unsigned v)
{
    const auto plain = [](char c) { return c != '(' && c != ')' && c != '\\' && c != '\r'; };
    if (const char code[2] = {char(v >> 8), char(v)}; plain(code[0]) && plain(code[1])) {
        out.append(code, 2);
        return;
    }
    for (const char c : {char(v >> 8), char(v)}) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        if (c == '\r') {
            out += "\\r";
            continue;
        }
        out += c;
    }
}

// A one-byte code (of the Type 3 font), escaped as pdfCode escapes its bytes.
inline void pdfByte(std::string &out, unsigned v)
{
    const char c = char(v);
    if (c == '(' || c == ')' || c == '\\')
        out += '\\';
    if (c == '\r')
        out += "\\r";
    else
        out += c;
}

inline void pdfHex4(std::string &out, unsigned v)
{
    static const char hex[] = "0123456789ABCDEF";
    const char s[4] = {hex[(v >> 12) & 15], hex[(v >> 8) & 15], hex[(v >> 4) & 15], hex[v & 15]};
    out.append(s, 4);
}

inline void pdfColor(std::string &out, const QColor &color, const char *op)
{
    const QColor rgb = color.toRgb();
    pdfOperands(out, {rgb.redF(), rgb.greenF(), rgb.blueF()});
    out += op;
    out += '\n';
}

// A text string as UTF-16BE hex with its byte order mark.
inline std::string pdfTextString(const QString &text)
{
    std::string out = "<FEFF";
    for (const QChar c : text)
        pdfHex4(out, c.unicode());
    out += '>';
    return out;
}

// A small stream gets a window no larger than it needs (and a hash table to match): zlib clears both for every
// stream, which costs more than compressing a page or a character map.
inline QByteArray deflated(const char *data, size_t size, int level)
{
    int windowBits = 9;
    while (windowBits < 15 && (size_t(1) << windowBits) < size + 262)
        ++windowBits;
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, windowBits, std::max(1, windowBits - 7), Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&z, uLong(size))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return result == Z_STREAM_END ? out : QByteArray();
}

// The path's segments (Qt's curves are cubic, as PDF's are).
inline void pdfPath(std::string &o, const QPainterPath &path, const std::function<double(double)> &flip)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            pdfOperands(o, {e.x, flip(e.y), c2.x, flip(c2.y), end.x, flip(end.y)});
            o += "c\n";
            i += 2;
            continue;
        }
        pdfOperands(o, {e.x, flip(e.y)});
        o += e.isMoveTo() ? "m\n" : "l\n";
    }
}

} // namespace printing::pdfsyntax
