#include "core/import/pdf_streams.h"

#include "core/import/import_cancel.h"
#include "core/import/tables/zlib_inflate.h"

#include <algorithm>
#include <optional>

namespace {

bool _isPdfSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool _isPdfDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
           c == '%';
}

// The name token at i ("/Type1C" from its "/"), up to white space or a delimiter.
QByteArrayView _nameAt(QByteArrayView text, qsizetype i)
{
    qsizetype j = i + 1;
    while (j < text.size() && !_isPdfSpace(text[j]) && !_isPdfDelimiter(text[j]))
        ++j;
    return text.sliced(i, j - i);
}

qsizetype _skipSpace(QByteArrayView text, qsizetype i)
{
    while (i < text.size() && _isPdfSpace(text[i]))
        ++i;
    return i;
}

// Where the name (with its "/") stands as a whole token in a dictionary's text; -1 when it does not.
qsizetype _findName(QByteArrayView dict, QByteArrayView name)
{
    for (qsizetype at = dict.indexOf(name); at >= 0; at = dict.indexOf(name, at + 1)) {
        if (_nameAt(dict, at) == name)
            return at;
    }
    return -1;
}

// True when the dictionary's key has the name as its value ("/Type /Metadata").
bool _entryIs(QByteArrayView dict, QByteArrayView key, QByteArrayView value)
{
    for (qsizetype at = dict.indexOf(key); at >= 0; at = dict.indexOf(key, at + 1)) {
        if (_nameAt(dict, at) != key)
            continue;
        const qsizetype v = _skipSpace(dict, at + key.size());
        if (v < dict.size() && dict[v] == '/' && _nameAt(dict, v) == value)
            return true;
    }
    return false;
}

// Streams that never hold page text: font programs, images, metadata, cross-reference and object streams.
bool _isNotPageContent(QByteArrayView dict)
{
    if (dict.contains("/FontFile") || _findName(dict, "/Length1") >= 0 || _findName(dict, "/Length2") >= 0 ||
        _findName(dict, "/Length3") >= 0)
        return true;
    for (const char *subtype : {"/Image", "/Type1C", "/CIDFontType0C", "/OpenType", "/XML"}) {
        if (_entryIs(dict, "/Subtype", subtype))
            return true;
    }
    for (const char *type : {"/Metadata", "/XRef", "/ObjStm"}) {
        if (_entryIs(dict, "/Type", type))
            return true;
    }
    return dict.contains("/Image") || dict.contains("/DCTDecode") || dict.contains("/JPXDecode");
}

// The stream's filters in the order they are applied: "/Filter /X" or "/Filter [/X /Y]". Nothing when the
// value is of another kind (an indirect reference).
std::optional<QList<QByteArrayView>> _filters(QByteArrayView dict)
{
    const qsizetype key = _findName(dict, "/Filter");
    if (key < 0)
        return QList<QByteArrayView>();
    qsizetype i = _skipSpace(dict, key + 7);
    if (i < dict.size() && dict[i] == '/')
        return QList<QByteArrayView>{_nameAt(dict, i)};
    if (i >= dict.size() || dict[i] != '[')
        return std::nullopt;
    QList<QByteArrayView> names;
    for (i = _skipSpace(dict, i + 1); i < dict.size() && dict[i] == '/'; i = _skipSpace(dict, i)) {
        names.append(_nameAt(dict, i));
        i += names.last().size();
    }
    if (i >= dict.size() || dict[i] != ']')
        return std::nullopt;
    return names;
}

// ASCIIHexDecode: pairs of hex digits, white space ignored, up to ">"; an odd last digit is followed by 0.
std::optional<QByteArray> _decodeAsciiHex(QByteArrayView data)
{
    QByteArray out;
    out.reserve(data.size() / 2);
    int high = -1;
    for (char c : data) {
        if (c == '>')
            break;
        if (_isPdfSpace(c))
            continue;
        if (!pdfbytes::isHexDigit(c))
            return std::nullopt;
        if (high < 0) {
            high = pdfbytes::hexValue(c);
        } else {
            out += char(high * 16 + pdfbytes::hexValue(c));
            high = -1;
        }
    }
    if (high >= 0)
        out += char(high * 16);
    return out;
}

// ASCII85Decode: groups of five characters "!" to "u" for four bytes, "z" for four zero bytes, up to "~>";
// a last group of n characters gives n - 1 bytes.
std::optional<QByteArray> _decodeAscii85(QByteArrayView data)
{
    QByteArray out;
    out.reserve(data.size() * 4 / 5 + 4);
    quint64 group = 0;
    int count = 0;
    qsizetype i = 0;
    if (data.startsWith("<~"))
        i = 2;
    for (; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '~')
            break;
        if (_isPdfSpace(c))
            continue;
        if (c == 'z' && count == 0) {
            out.append(4, '\0');
            continue;
        }
        if (c < '!' || c > 'u')
            return std::nullopt;
        group = group * 85 + quint64(c - '!');
        if (++count == 5) {
            if (group > 0xFFFFFFFFu)
                return std::nullopt;
            for (int shift = 24; shift >= 0; shift -= 8)
                out += char((group >> shift) & 0xFF);
            group = 0;
            count = 0;
        }
    }
    if (count == 1)
        return std::nullopt;
    if (count > 1) {
        for (int pad = count; pad < 5; ++pad)
            group = group * 85 + 84;
        if (group > 0xFFFFFFFFu)
            return std::nullopt;
        for (int k = 0, shift = 24; k < count - 1; ++k, shift -= 8)
            out += char((group >> shift) & 0xFF);
    }
    return out;
}

// The dictionary of the stream whose keyword starts at `word`: the "<<" that the ">>" just before the keyword
// closes. Nothing when the keyword does not follow a ">>" or the brackets do not balance within reach.
std::optional<QByteArrayView> _streamDictionary(const QByteArray &file, qsizetype word)
{
    qsizetype i = word - 1;
    while (i >= 0 && _isPdfSpace(file[i]))
        --i;
    if (i < 1 || file[i] != '>' || file[i - 1] != '>')
        return std::nullopt;
    const qsizetype end = i + 1;
    const qsizetype stop = std::max<qsizetype>(0, end - 65536);
    int depth = 0;
    while (i >= stop + 1) {
        if (file[i] == '>' && file[i - 1] == '>') {
            ++depth;
            i -= 2;
        } else if (file[i] == '<' && file[i - 1] == '<') {
            if (--depth == 0)
                return QByteArrayView(file).sliced(i - 1, end - (i - 1));
            i -= 2;
        } else {
            --i;
        }
    }
    return std::nullopt;
}

} // namespace

QList<QByteArray> pdfContentStreams(const QByteArray &file, const PdfLimits &limits, int *unreadable)
{
    QList<QByteArray> streams;
    qsizetype inflatedTotal = 0;
    qsizetype pos = 0;
    qsizetype dictScan = 0;  // "<<" has been looked for in the bytes before this offset
    qsizetype lastDict = -1; // the last "<<" wholly before dictScan
    while (true) {
        checkImportCancelled();
        const qsizetype word = file.indexOf("stream", pos);
        if (word < 0)
            break;
        if (word >= 3 && file[word - 3] == 'e' && file[word - 2] == 'n' && file[word - 1] == 'd') {
            pos = word + 6;
            continue;
        }
        for (; dictScan + 1 < word; ++dictScan) {
            if (file[dictScan] == '<' && file[dictScan + 1] == '<')
                lastDict = dictScan;
        }
        const QByteArrayView dict =
            _streamDictionary(file, word)
                .value_or(lastDict < 0 ? QByteArrayView() : QByteArrayView(file).sliced(lastDict, word - lastDict));

        qsizetype start = word + 6;
        if (start < file.size() && file[start] == '\r')
            ++start;
        if (start < file.size() && file[start] == '\n')
            ++start;
        const qsizetype end = file.indexOf("endstream", start);
        if (end < 0)
            break;
        pos = end + 9;
        const QByteArrayView data = QByteArrayView(file).sliced(start, end - start);

        if (_isNotPageContent(dict))
            continue;
        const std::optional<QList<QByteArrayView>> filters = _filters(dict);
        if (!filters)
            continue;
        QByteArray text = data.toByteArray();
        bool readable = true;
        for (QByteArrayView filter : *filters) {
            std::optional<QByteArray> decoded;
            if (filter == "/FlateDecode" || filter == "/Fl") {
                const qsizetype allowed = std::min(limits.maxStreamBytes, limits.maxTotalBytes - inflatedTotal);
                InflateResult inflated = inflateBytes(text, DeflateWrapping::Zlib, std::max<qsizetype>(allowed, 0));
                if (inflated.status == InflateStatus::Ok) {
                    inflatedTotal += inflated.bytes.size();
                    decoded = std::move(inflated.bytes);
                } else if (inflated.status == InflateStatus::Corrupt && unreadable) {
                    ++*unreadable;
                }
            } else if (filter == "/ASCII85Decode" || filter == "/A85") {
                decoded = _decodeAscii85(text);
            } else if (filter == "/ASCIIHexDecode" || filter == "/AHx") {
                decoded = _decodeAsciiHex(text);
            }
            if (!decoded) {
                readable = false;
                break;
            }
            text = std::move(*decoded);
        }
        if (!readable || text.contains("begincmap"))
            continue;
        if (text.contains("Tj") || text.contains("TJ") || text.contains('\'') || text.contains("BT"))
            streams.append(std::move(text));
    }
    return streams;
}
