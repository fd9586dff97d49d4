/*
 * Finds the streams of a PDF by scanning its bytes for keywords, with no cross-reference table or
 * PDF parser, and unpacks them under a byte limit. One public function gives the size of a stream
 * that unpacks past the limit, the other tells whether a page's content or a form shows text. Both
 * start with _streams, then let _readReferences gather the object numbers used as page content or
 * fonts, and then walk the streams, matching by list index and object number. _filters and
 * _unpackedSize run each chain through _unpack. Dictionaries and names are views into the caller's
 * bytes, which must stay alive and unchanged throughout.
 */
#include "core/import/pdf/pdf_streams.h"

#include "core/import/import_cancel.h"

#include <QSet>

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <limits>

namespace {

// The streams of a file as the size check sees them: where each one's bytes and dictionary stand, and its
// object's number.
struct _Stream
{
    qsizetype start = 0;
    // One past the last byte: where "endstream" begins, or the file's size when there is none.
    qsizetype end = 0;
    QByteArrayView dictionary;
    // Stays -1 when no number could be read. The numbers gathered from references are never
    // negative, so such a stream matches none of them.
    qint64 object = -1;
};

// Gives the streams in file order and without overlap, since the search goes on behind the end of
// each one found. The word "stream" within a stream's own data therefore starts no new entry.
QList<_Stream> _streams(const QByteArray &bytes)
{
    QList<_Stream> out;
    for (qsizetype at = bytes.indexOf("stream"); at >= 0; at = bytes.indexOf("stream", at + 6)) {
        // "endstream" holds the word "stream" too. One met outside a stream's data must not open
        // another.
        if (at >= 3 && QByteArrayView(bytes).sliced(at - 3, 3) == "end")
            continue;
        _Stream stream;
        const qsizetype object = bytes.lastIndexOf(" obj", at);
        const qsizetype from = std::max(object, at - 4096);
        stream.dictionary = QByteArrayView(bytes).sliced(from, at - from);
        // An " obj" further back than 4096 bytes is not taken as this stream's own, and the number
        // stays -1.
        if (object >= 0 && at - object <= 4096) {
            // "N G obj": the number before the generation.
            qsizetype k = object - 1;
            while (k >= 0 && std::isdigit(uchar(bytes[k])))
                --k;
            while (k >= 0 && (bytes[k] == ' ' || bytes[k] == '\r' || bytes[k] == '\n'))
                --k;
            // For "12 0 obj" the loops above step back over the generation 0 and the space, so k
            // stands on the 2 of 12. This one stops before the 1, and k - first is the number's
            // two digits.
            qsizetype first = k;
            while (first >= 0 && std::isdigit(uchar(bytes[first])))
                --first;
            // No digits means no number, and at most 11 digits are taken, which a qint64 holds
            // with room to spare.
            if (k > first && k - first < 12)
                stream.object = bytes.mid(first + 1, k - first).toLongLong();
        }
        // The line end after the keyword is no part of the data: CR LF, LF alone or CR alone is
        // passed over. A leftover byte here would stand in front of the zlib header and make
        // inflate fail.
        stream.start = at + 6;
        if (stream.start < bytes.size() && bytes[stream.start] == '\r')
            ++stream.start;
        if (stream.start < bytes.size() && bytes[stream.start] == '\n')
            ++stream.start;
        stream.end = bytes.indexOf("endstream", stream.start);
        if (stream.end < 0)
            stream.end = bytes.size();
        out.append(stream);
        // The loop's step adds 6 to this, which lands inside the "stream" of "endstream", so that
        // word is not found again. At the end of the file the search simply finds nothing.
        at = stream.end;
    }
    return out;
}

// The cast to uchar matters: isspace is undefined for negative values, which a plain char can give
// for bytes above 127.
bool _isDelimiter(char c)
{
    return std::isspace(uchar(c)) || c == '/' || c == '[' || c == ']' || c == '<' || c == '>' || c == '(' ||
           c == ')' || c == '%';
}

// Where a key of the dictionary's text ends (the key's name whole), or -1.
qsizetype _keyEnd(QByteArrayView dictionary, QByteArrayView key)
{
    for (qsizetype at = dictionary.indexOf(key); at >= 0; at = dictionary.indexOf(key, at + 1)) {
        const qsizetype end = at + key.size();
        // A longer name that begins with the key is passed over: "/Filter" does not match in
        // "/FilterX". A key at the very end of the text counts as whole.
        if (end >= dictionary.size() || _isDelimiter(dictionary[end]))
            return end;
    }
    return -1;
}

// The name that follows a key ("/Subtype /Image" gives "Image"), or none.
QByteArrayView _nameAfter(QByteArrayView dictionary, QByteArrayView key)
{
    qsizetype at = _keyEnd(dictionary, key);
    if (at < 0)
        return {};
    while (at < dictionary.size() && std::isspace(uchar(dictionary[at])))
        ++at;
    if (at >= dictionary.size() || dictionary[at] != '/')
        return {};
    const qsizetype from = ++at;
    while (at < dictionary.size() && !_isDelimiter(dictionary[at]))
        ++at;
    return dictionary.sliced(from, at - from);
}

// The filters a stream's bytes pass through, in order: "/Filter /Name" or "/Filter [/A /B]".
QList<QByteArrayView> _filters(QByteArrayView dictionary)
{
    QList<QByteArrayView> out;
    qsizetype at = _keyEnd(dictionary, "/Filter");
    if (at < 0)
        return out;
    while (at < dictionary.size() && std::isspace(uchar(dictionary[at])))
        ++at;
    // With an array the loop below takes name after name until something other than "/" follows,
    // normally the "]". Without one it stops after the first name.
    const bool array = at < dictionary.size() && dictionary[at] == '[';
    if (array)
        ++at;
    while (at < dictionary.size()) {
        while (at < dictionary.size() && std::isspace(uchar(dictionary[at])))
            ++at;
        if (at >= dictionary.size() || dictionary[at] != '/')
            break;
        const qsizetype from = ++at;
        while (at < dictionary.size() && !_isDelimiter(dictionary[at]))
            ++at;
        out.append(dictionary.sliced(from, at - from));
        if (!array)
            break;
    }
    return out;
}

// The numbers of the objects a text refers to under a key ("/Contents 7 0 R", "/Contents [7 0 R 9 0 R]").
void _referencesUnder(QByteArrayView text, QByteArrayView key, QSet<qint64> &out)
{
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + key.size())) {
        qsizetype k = at + key.size();
        if (k < text.size() && !_isDelimiter(text[k]) && !std::isdigit(uchar(text[k])))
            continue;
        // Under "/FontFile" the text "/FontFile2 12 0 R" also matches. Were the 2 not stepped
        // over, it would be read as the object number, the 12 and 0 skipped as what follows it,
        // and object 2 recorded in place of 12.
        if (key != "/Contents" && k < text.size() && std::isdigit(uchar(text[k])))
            ++k; // FontFile2, FontFile3
        while (k < text.size() && std::isspace(uchar(text[k])))
            ++k;
        const bool array = k < text.size() && text[k] == '[';
        if (array)
            ++k;
        for (;;) {
            while (k < text.size() && std::isspace(uchar(text[k])))
                ++k;
            qsizetype digits = k;
            while (digits < text.size() && std::isdigit(uchar(text[digits])))
                ++digits;
            // Ends an array at its "]", and drops a value that is no reference, such as the string
            // an annotation has under /Contents. Twelve digits still fit a qint64.
            if (digits == k || digits - k > 12)
                break;
            const qint64 number = text.sliced(k, digits - k).toByteArray().toLongLong();
            k = digits;
            // Steps over the generation: for "7 0 R" the number is 7 and k comes to the R. Without
            // an R the number was a plain value and is not recorded.
            while (k < text.size() && (std::isspace(uchar(text[k])) || std::isdigit(uchar(text[k]))))
                ++k;
            if (k >= text.size() || text[k] != 'R')
                break;
            out.insert(number);
            ++k;
            if (!array)
                break;
        }
    }
}

// Unpacks one step of a filter chain. Returns the bytes (kept only when keep) and their count, which stops
// past maxBytes; a filter it does not know (a picture's) gives -1.
qsizetype _unpack(QByteArrayView filter, QByteArrayView in, qsizetype maxBytes, bool keep, QByteArray &out)
{
    out.clear();
    if (filter == "FlateDecode" || filter == "Fl") {
        // One buffer serves every round, so the total can pass maxBytes by at most these 64 KiB,
        // and memory stays small when nothing is kept.
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        z_stream zs{};
        if (inflateInit(&zs) != Z_OK)
            return 0;
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
        // zlib counts its input in a uInt, which can be narrower than qsizetype; a longer input is
        // cut to what it can count.
        zs.avail_in = uInt(std::min<qsizetype>(in.size(), std::numeric_limits<uInt>::max()));
        qsizetype total = 0;
        int result = Z_OK;
        // Ends at the stream's end, at an error, when the input runs out, or once the total is
        // past the limit. What was made before damaged data still counts.
        while (result == Z_OK && total <= maxBytes) {
            zs.next_out = reinterpret_cast<Bytef *>(buffer.data());
            zs.avail_out = uInt(buffer.size());
            result = inflate(&zs, Z_NO_FLUSH);
            const qsizetype made = buffer.size() - qsizetype(zs.avail_out);
            total += made;
            if (keep)
                out.append(buffer.constData(), made);
            if (result == Z_BUF_ERROR && zs.avail_out == 0)
                result = Z_OK;
        }
        inflateEnd(&zs);
        return total;
    }
    if (filter == "RunLengthDecode" || filter == "RL") {
        qsizetype total = 0;
        for (qsizetype k = 0; k < in.size() && total <= maxBytes;) {
            const int length = uchar(in[k]);
            if (length == 128)
                break;
            if (length < 128) {
                // A length byte of 2 means three bytes follow as they are, and k moves on by 4.
                // Where the input ends early, only the bytes really there are counted.
                const qsizetype n = std::min<qsizetype>(length + 1, in.size() - k - 1);
                if (keep)
                    out.append(in.data() + k + 1, n);
                total += n;
                k += 2 + length;
            } else {
                // Lengths from 129 to 255 repeat the next byte: 254 gives 257 - 254 = 3 copies.
                const int n = 257 - length;
                if (keep && k + 1 < in.size())
                    out.append(QByteArray(n, in[k + 1]));
                total += n;
                k += 2;
            }
        }
        return total;
    }
    if (filter == "ASCIIHexDecode" || filter == "AHx") {
        // Holds the first digit of a pair until its second comes, or -1. Neither keep nor maxBytes
        // is looked at in this branch: two digits make one byte, so the output stays about half
        // the input.
        int high = -1;
        for (char c : in) {
            if (c == '>')
                break;
            const int value = std::isdigit(uchar(c))            ? c - '0'
                              : (c >= 'a' && c <= 'f')          ? c - 'a' + 10
                              : (c >= 'A' && c <= 'F')          ? c - 'A' + 10
                                                                : -1;
            if (value < 0)
                continue;
            if (high < 0) {
                high = value;
            } else {
                out.append(char(high * 16 + value));
                high = -1;
            }
        }
        // A last digit without a partner is taken as if 0 followed: "7>" gives the byte 0x70.
        if (high >= 0)
            out.append(char(high * 16));
        return out.size();
    }
    if (filter == "ASCII85Decode" || filter == "A85") {
        quint32 group = 0;
        int count = 0;
        for (char c : in) {
            if (c == '~')
                break;
            // "z" stands for four zero bytes, but only between groups. The test must come before
            // the range check below, which would drop it, since "z" lies past "u".
            if (c == 'z' && count == 0) {
                out.append(QByteArray(4, '\0'));
                continue;
            }
            if (c < '!' || c > 'u')
                continue;
            group = group * 85 + quint32(c - '!');
            // Five digits of base 85 make one 32-bit number, written out as four bytes with the
            // highest first.
            if (++count == 5) {
                for (int shift = 24; shift >= 0; shift -= 8)
                    out.append(char(group >> shift));
                group = 0;
                count = 0;
            }
        }
        // A short last group of n characters gives n - 1 bytes: it is filled up with the highest
        // digit, 84, and only its leading bytes are written. Two characters give one byte; a
        // single one gives none.
        if (count > 1) {
            for (int k = count; k < 5; ++k)
                group = group * 85 + 84;
            for (int k = 0; k < count - 1; ++k)
                out.append(char(group >> (24 - 8 * k)));
        }
        return out.size();
    }
    if (filter == "LZWDecode" || filter == "LZW") {
        // Counted by the lengths of the table's entries: each code gives its entry's length.
        QList<qsizetype> lengths(4096, 0);
        // Codes below 256 are single bytes, 256 clears the table and 257 ends the data, so the
        // first free entry is 258. previous is the length of the last code's output, or -1 right
        // after a clear.
        qsizetype total = 0, next = 258, previous = -1;
        int width = 9, bits = 0;
        quint32 buffer = 0;
        for (qsizetype k = 0; k < in.size() && total <= maxBytes; ++k) {
            buffer = (buffer << 8) | uchar(in[k]);
            bits += 8;
            while (bits >= width) {
                const int code = int((buffer >> (bits - width)) & ((1u << width) - 1));
                bits -= width;
                if (code == 256) {
                    // Old lengths may stay in the table, because an entry counts only while its
                    // code is below next.
                    next = 258;
                    width = 9;
                    previous = -1;
                    continue;
                }
                if (code == 257)
                    return total;
                // A code not yet in the table means the previous output plus one byte. After a
                // clear, the codes 65 and 258 give lengths 1 and 2, three bytes in all, and entry
                // 258 then gets length 2.
                const qsizetype length = code < 256 ? 1 : code < next ? lengths[code] : (previous >= 0 ? previous + 1 : 1);
                total += length;
                if (keep)
                    out.append(QByteArray(length, ' '));
                if (previous >= 0 && next < 4096)
                    lengths[next++] = previous + 1;
                previous = length;
                // Codes widen one entry early, as PDF's LZW does by default: once entry 510 is
                // filled, next is 511 and the following code is read with 10 bits, up to 12 at
                // most.
                if (next + 1 >= (qsizetype(1) << width) && width < 12)
                    ++width;
            }
        }
        return total;
    }
    return -1;
}

// What a stream's filter chain unpacks to at most, counted up to maxBytes and a little past: each step's output
// is the next step's input, the last step's is counted and dropped. Text is what the object streams hold, for
// the references they make (only asked of those).
qsizetype _unpackedSize(QByteArrayView raw, const QList<QByteArrayView> &filters, qsizetype maxBytes,
                        QByteArray *text = nullptr)
{
    QByteArray current(raw.data(), raw.size());
    // Kept apart from current because _unpack empties its output before it reads its input.
    QByteArray next;
    qsizetype size = raw.size();
    for (qsizetype k = 0; k < filters.size(); ++k) {
        const bool last = k + 1 == filters.size();
        const qsizetype made = _unpack(filters[k], current, maxBytes, !last || text, next);
        if (made < 0)
            return size; // a picture's filter: what comes out is no text
        size = made;
        // Checked after every step, so a chain that swells in the middle stops there. On this
        // return and the one above, text is left as the caller passed it.
        if (size > maxBytes)
            return size;
        if (!last || text)
            current.swap(next);
    }
    // With no filters the loop does not run, and text is the raw bytes as they stand.
    if (text)
        *text = std::move(current);
    return size;
}

// The objects a file refers to as pages' content and as font programs, in its text as written and in its object
// streams, and which streams are object streams.
struct _References
{
    QSet<qint64> contents;
    QSet<qint64> fonts;
    QList<bool> objectStream;
};

// Reads the references of the file and of its object streams (each unpacked to at most maxBytes). Returns the size
// of an object stream that unpacks past maxBytes, or 0.
qsizetype _readReferences(const QByteArray &bytes, const QList<_Stream> &streams, qsizetype maxBytes,
                          _References &out)
{
    const auto read = [&](QByteArrayView text) {
        _referencesUnder(text, "/Contents", out.contents);
        for (const char *key : {"/FontFile", "/FontFile2", "/FontFile3"})
            _referencesUnder(text, key, out.fonts);
    };
    read(bytes);
    // Filled to the full length before the loop, so that callers can index it by stream even after
    // the early return below.
    out.objectStream = QList<bool>(streams.size(), false);
    for (qsizetype k = 0; k < streams.size(); ++k) {
        const _Stream &stream = streams[k];
        if (_nameAfter(stream.dictionary, "/Type") != "ObjStm")
            continue;
        out.objectStream[k] = true;
        QByteArray text;
        const qsizetype size = _unpackedSize(QByteArrayView(bytes).sliced(stream.start, stream.end - stream.start),
                                             _filters(stream.dictionary), maxBytes, &text);
        if (size > maxBytes)
            return size;
        // Page and font dictionaries may stand inside object streams, where the scan of the raw
        // file cannot see their references.
        read(text);
    }
    return 0;
}

} // namespace

// Returns the size of the first stream found past the limit, not a sum over the file, and object
// streams are measured first. Counting stops soon after the limit, so the figure may be less than
// the full size.
qsizetype streamUnpackedPastLimit(const QByteArray &bytes, qsizetype maxBytes)
{
    const QList<_Stream> streams = _streams(bytes);
    _References references;
    // Must come before the loop: which streams are skipped there depends on the references of the
    // whole file.
    if (const qsizetype size = _readReferences(bytes, streams, maxBytes, references))
        return size;
    const QSet<qint64> &contents = references.contents;
    const QSet<qint64> &fonts = references.fonts;
    const QList<bool> &counted = references.objectStream;
    for (qsizetype k = 0; k < streams.size(); ++k) {
        const _Stream &stream = streams[k];
        if (counted[k])
            continue;
        const QList<QByteArrayView> filters = _filters(stream.dictionary);
        // Without a filter nothing unpacks, and the stream is no larger than it stands in the
        // file.
        if (filters.isEmpty())
            continue;
        const bool drawn = contents.contains(stream.object);
        const bool picture = _nameAfter(stream.dictionary, "/Subtype") == "Image";
        const bool font = fonts.contains(stream.object);
        // Pictures and font programs are left out, unless a page names the same object as its
        // content: then it is measured whatever its dictionary calls it.
        if (!drawn && (picture || font))
            continue;
        checkImportCancelled();
        const qsizetype size =
            _unpackedSize(QByteArrayView(bytes).sliced(stream.start, stream.end - stream.start), filters, maxBytes);
        if (size > maxBytes)
            return size;
    }
    return 0;
}


namespace {

// A text-showing operator (Tj, TJ, ' or ") in a content stream's text, after its operand.
bool _showsText(QByteArrayView content)
{
    for (qsizetype at = 0; at + 1 < content.size(); ++at) {
        if (content[at] != 'T' || (content[at + 1] != 'j' && content[at + 1] != 'J'))
            continue;
        // The letters count only as a word of their own after an operand: "(Hi) Tj" and "[(A)]TJ"
        // match, while a name such as "/Tj" does not.
        const bool endsThere = at + 2 >= content.size() || _isDelimiter(content[at + 2]);
        const char before = at > 0 ? content[at - 1] : ' ';
        if (endsThere && (std::isspace(uchar(before)) || before == ')' || before == ']' || before == '>'))
            return true;
    }
    return false;
}

} // namespace

// Stops at the first stream that shows text. Forms are looked at as well as page content, since a
// page may draw its text through them.
bool drawsText(const QByteArray &bytes, qsizetype maxBytes)
{
    const QList<_Stream> streams = _streams(bytes);
    _References references;
    _readReferences(bytes, streams, maxBytes, references);
    const QSet<qint64> &contents = references.contents;
    const QList<bool> &objectStream = references.objectStream;
    for (qsizetype k = 0; k < streams.size(); ++k) {
        const _Stream &stream = streams[k];
        if (objectStream[k] ||
            (!contents.contains(stream.object) && _nameAfter(stream.dictionary, "/Subtype") != "Form"))
            continue;
        // New for each stream: where the chain meets an unknown filter or passes maxBytes it stays
        // empty, and the stream counts as showing no text.
        QByteArray text;
        _unpackedSize(QByteArrayView(bytes).sliced(stream.start, stream.end - stream.start), _filters(stream.dictionary),
                      maxBytes, &text);
        if (_showsText(text))
            return true;
    }
    return false;
}
