/*
 * Undoes the encodings of PDF stream data: Flate, LZW, ASCII85, ASCIIHex and run length, and then
 * the row predictors applied before compression. Each decoder takes the encoded bytes and a limit
 * on its output, and returns the bytes with a status. Where LZW, ASCII85, ASCIIHex or run-length
 * data breaks off or goes wrong, what was decoded up to there stays in the result. The loops call
 * checkImportCancelled as they go, so that a long read can be abandoned. pdfUnpredict works on
 * data already decoded and needs no limit, since its output is never longer than its input.
 */
#include "core/import/pdf_filters.h"

#include "core/import/import_cancel.h"
#include "core/import/tables/zlib_inflate.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

bool _isFilterSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool _isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Call it only for a character _isHex accepts. Setting bit 0x20 turns capitals into small letters,
// so C and c both give 12.
int _hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Bytes decoded between two looks at whether the read was abandoned.
constexpr qsizetype kCancelEvery = qsizetype(1) << 20;

} // namespace

// Maps the inflater's outcome to a filter status. The test for a missing checksum has to come
// before the general one for cut-short data, which would otherwise report a complete stream as
// incomplete.
PdfFilterResult pdfFlateDecode(QByteArrayView data, qsizetype maxOutput)
{
    checkImportCancelled();
    InflatePrefix inflated = inflatePrefix(data, DeflateWrapping::Zlib, maxOutput);
    PdfFilterResult result;
    result.bytes = std::move(inflated.bytes);
    if (inflated.status == InflateStatus::Ok)
        result.status = PdfFilterStatus::ok;
    else if (inflated.status == InflateStatus::OverLimit)
        result.status = PdfFilterStatus::overLimit;
    else if (inflated.checksumOnly && inflated.cutShort)
        result.status = PdfFilterStatus::ok; // every block is there; only the trailing checksum is missing
    else if (inflated.cutShort)
        result.status = PdfFilterStatus::cutShort;
    else
        result.status = PdfFilterStatus::damaged;
    // Only damaged data is cut back to safeBytes; the other outcomes keep all that was inflated.
    if (result.status == PdfFilterStatus::damaged)
        result.bytes.truncate(inflated.safeBytes);
    return result;
}

// The table is rebuilt while decoding, one entry for each code after the first since a reset.
// earlyChange is added to the table size when the code width is chosen, so 1 widens the codes one
// entry sooner than 0.
PdfFilterResult pdfLzwDecode(QByteArrayView data, int earlyChange, qsizetype maxOutput)
{
    // Codes of 9 to 12 bits, most significant bit first; 256 clears the table, 257 ends the data.
    PdfFilterResult result;
    QByteArray &out = result.bytes;
    // An entry is the text of another entry plus one byte, so the table stays small however long
    // the texts grow. The length is stored so that append can make room before it fills the text
    // in.
    struct Entry
    {
        int prefix;
        char last;
        int length;
    };
    std::vector<Entry> table;
    table.reserve(4096);
    const auto reset = [&] {
        table.clear();
        for (int i = 0; i < 256; ++i)
            table.push_back({-1, char(i), 1});
        // Codes 256 and 257 hold a place so that the first new entry gets number 258; the loop
        // handles both codes before any lookup.
        table.push_back({-1, 0, 0}); // clear
        table.push_back({-1, 0, 0}); // end
    };
    reset();
    const auto append = [&](int code) -> bool {
        const int length = table[size_t(code)].length;
        if (out.size() + length > maxOutput)
            return false;
        const qsizetype at = out.size();
        out.resize(at + length);
        // The chain of prefixes runs from the last byte to the first, so the text is written
        // backwards into the space just made.
        for (int c = code, k = length - 1; c >= 0 && k >= 0; c = table[size_t(c)].prefix, --k)
            out[at + k] = table[size_t(c)].last;
        return true;
    };
    int bits = 9;
    quint32 buffer = 0;
    int held = 0;
    int previous = -1;
    qsizetype nextCheck = kCancelEvery;
    // The second condition lets a code that is already complete in the buffer be read after the
    // last input byte is taken.
    for (qsizetype i = 0; i < data.size() || held >= bits;) {
        while (held < bits && i < data.size()) {
            buffer = (buffer << 8) | quint8(data[i++]);
            held += 8;
        }
        if (held < bits)
            break;
        // Old bits are left in the upper part of the buffer and masked off here. At most 19 bits
        // are waiting at a time, so 32 are enough.
        const int code = int((buffer >> (held - bits)) & ((1u << bits) - 1));
        held -= bits;
        if (out.size() >= nextCheck) {
            checkImportCancelled();
            nextCheck = out.size() + kCancelEvery;
        }
        if (code == 256) {
            reset();
            bits = 9;
            previous = -1;
            continue;
        }
        if (code == 257)
            return result;
        // The first code after a reset has no earlier text to extend: it must be a plain byte, and
        // it adds no entry.
        if (previous < 0) {
            if (code > 255) {
                result.status = PdfFilterStatus::damaged;
                return result;
            }
            if (!append(code)) {
                result.status = PdfFilterStatus::overLimit;
                return result;
            }
            previous = code;
            continue;
        }
        const int size = int(table.size());
        // A code may name an existing entry or the very next one, which is about to be made; a
        // higher one means nothing.
        if (code > size || (code == size && size >= 4096)) {
            result.status = PdfFilterStatus::damaged;
            return result;
        }
        // The first byte of what the code stands for (of the previous code's text when it is the next one).
        int first = code == size ? previous : code;
        while (table[size_t(first)].prefix >= 0)
            first = table[size_t(first)].prefix;
        // The new entry must be in the table before append, as the code may be that entry. With A
        // (65) and then 258, the entry made is A followed by A, and the output is AAA.
        if (size < 4096)
            table.push_back({previous, table[size_t(first)].last, table[size_t(previous)].length + 1});
        if (!append(code)) {
            result.status = PdfFilterStatus::overLimit;
            return result;
        }
        previous = code;
        // With earlyChange 1, the codes grow to 10 bits when the table holds 511 entries; with 0,
        // when it holds 512. A full table stays at 12 bits until a clear code.
        const int next = int(table.size()) + earlyChange;
        bits = next >= 2048 ? 12 : next >= 1024 ? 11 : next >= 512 ? 10 : 9;
    }
    // No end code: the data may simply stop after the last whole code, as several writers leave it.
    return result;
}

// Five characters carry four bytes as a number in base 85. The group is 64 bits wide because five
// digits can exceed 32 bits, which is reported as damage rather than wrapped.
PdfFilterResult pdfAscii85Decode(QByteArrayView data, qsizetype maxOutput)
{
    PdfFilterResult result;
    QByteArray &out = result.bytes;
    out.reserve(std::min(maxOutput, data.size() * 4 / 5 + 4));
    quint64 group = 0;
    int count = 0;
    qsizetype i = data.startsWith("<~") ? 2 : 0;
    bool ended = false;
    for (; i < data.size(); ++i) {
        if ((i & (kCancelEvery - 1)) == 0)
            checkImportCancelled();
        const char c = data[i];
        if (c == '~') {
            ended = true;
            break;
        }
        if (_isFilterSpace(c))
            continue;
        // Asking for room for a whole group at each character covers all the appends, the one
        // after the loop included.
        if (out.size() + 4 > maxOutput) {
            result.status = PdfFilterStatus::overLimit;
            return result;
        }
        // A z stands for four zero bytes, but only between groups; inside one it falls through to
        // the range check and counts as damage.
        if (c == 'z' && count == 0) {
            out.append(4, '\0');
            continue;
        }
        if (c < '!' || c > 'u') {
            result.status = PdfFilterStatus::damaged;
            return result;
        }
        group = group * 85 + quint64(c - '!');
        if (++count == 5) {
            if (group > 0xFFFFFFFFu) {
                result.status = PdfFilterStatus::damaged;
                return result;
            }
            for (int shift = 24; shift >= 0; shift -= 8)
                out += char((group >> shift) & 0xFF);
            group = 0;
            count = 0;
        }
    }
    // A single leftover character holds less than a byte, so no writer can have meant one.
    if (count == 1) {
        result.status = PdfFilterStatus::damaged;
        return result;
    }
    if (count > 1) {
        // Filling up with the highest digit makes up for what the writer cut off. The characters
        // 5l are the digits 20 and 75: padded, the top byte is 65, the letter A, where padding
        // with zeros would give 64.
        for (int pad = count; pad < 5; ++pad)
            group = group * 85 + 84;
        if (group > 0xFFFFFFFFu) {
            result.status = PdfFilterStatus::damaged;
            return result;
        }
        for (int k = 0, shift = 24; k < count - 1; ++k, shift -= 8)
            out += char((group >> shift) & 0xFF);
    }
    (void)ended; // the end marker is optional: many writers leave it out
    return result;
}

// Pairs digits across white space and stops at the end mark or the end of the data. A digit left
// without a partner counts as the high half, so a final 7 gives 0x70.
PdfFilterResult pdfAsciiHexDecode(QByteArrayView data, qsizetype maxOutput)
{
    PdfFilterResult result;
    QByteArray &out = result.bytes;
    out.reserve(std::min(maxOutput, data.size() / 2 + 1));
    int high = -1;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if ((i & (kCancelEvery - 1)) == 0)
            checkImportCancelled();
        const char c = data[i];
        if (c == '>')
            break;
        if (_isFilterSpace(c))
            continue;
        if (!_isHex(c)) {
            result.status = PdfFilterStatus::damaged;
            return result;
        }
        if (high < 0) {
            high = _hex(c);
            continue;
        }
        if (out.size() >= maxOutput) {
            result.status = PdfFilterStatus::overLimit;
            return result;
        }
        out += char(high * 16 + _hex(c));
        high = -1;
    }
    if (high >= 0 && out.size() < maxOutput)
        out += char(high * 16);
    return result;
}

PdfFilterResult pdfRunLengthDecode(QByteArrayView data, qsizetype maxOutput)
{
    PdfFilterResult result;
    QByteArray &out = result.bytes;
    qsizetype i = 0;
    qsizetype nextCheck = 0;
    while (i < data.size()) {
        if (i >= nextCheck) {
            checkImportCancelled();
            nextCheck = i + kCancelEvery;
        }
        const int length = quint8(data[i++]);
        if (length == 128)
            return result;
        // A length of 0 to 127 copies the next 1 to 128 bytes as they are; 129 to 255 repeats the
        // next byte 128 down to 2 times, so 254 means three copies.
        const qsizetype count = length < 128 ? length + 1 : 257 - length;
        if (out.size() + count > maxOutput) {
            result.status = PdfFilterStatus::overLimit;
            return result;
        }
        if (length < 128) {
            // A copy that runs past the end of the data still gives the bytes that are there.
            if (i + count > data.size()) {
                out.append(data.sliced(i));
                result.status = PdfFilterStatus::cutShort;
                return result;
            }
            out.append(data.sliced(i, count));
            i += count;
        } else {
            if (i >= data.size()) {
                result.status = PdfFilterStatus::cutShort;
                return result;
            }
            out.append(count, data[i++]);
        }
    }
    return result;
}

// Returns nothing for impossible parameters or an unknown row filter, and the data itself where no
// predictor was used. Any predictor above 2 is read as PNG, where the row's own first byte names
// the filter.
std::optional<QByteArray> pdfUnpredict(const QByteArray &data, const PdfPredictor &p)
{
    if (p.predictor <= 1)
        return data;
    // The limits also keep the arithmetic small: 32 colours of 16 bits over 2^20 columns make 2^29
    // bits.
    if (p.colors < 1 || p.colors > 32 || p.columns < 1 || p.columns > (1 << 20) ||
        (p.bitsPerComponent != 1 && p.bitsPerComponent != 2 && p.bitsPerComponent != 4 && p.bitsPerComponent != 8 &&
         p.bitsPerComponent != 16))
        return std::nullopt;
    const qsizetype bitsPerPixel = qsizetype(p.colors) * p.bitsPerComponent;
    // The distance back to the matching byte of the pixel to the left. Pixels smaller than a byte
    // use 1, as PNG filters work on bytes.
    const qsizetype bytesPerPixel = std::max<qsizetype>(1, (bitsPerPixel + 7) / 8);
    // A row longer than the data is one short row: no more is allocated than the data could fill.
    const qsizetype rowBytes = std::max<qsizetype>(1, std::min((bitsPerPixel * p.columns + 7) / 8, data.size()));
    if (p.predictor == 2) {
        // TIFF: each component less the one of the pixel before it (bytes of 8-bit components only).
        if (p.bitsPerComponent != 8)
            return data;
        QByteArray out = data;
        for (qsizetype row = 0; row + rowBytes <= out.size(); row += rowBytes) {
            // Going forward in place matters: the byte to the left is already restored when it is
            // added.
            for (qsizetype k = bytesPerPixel; k < rowBytes; ++k)
                out[row + k] = char(quint8(out[row + k]) + quint8(out[row + k - bytesPerPixel]));
        }
        return out;
    }
    // PNG: each row starts with its own filter byte.
    QByteArray out;
    out.reserve(data.size());
    // The first row has none above it, and zeros stand in for that row.
    QByteArray previous(rowBytes, '\0');
    QByteArray row(rowBytes, '\0');
    qsizetype nextCheck = 0;
    for (qsizetype at = 0; at < data.size(); at += rowBytes + 1) {
        if (at >= nextCheck) {
            checkImportCancelled();
            nextCheck = at + kCancelEvery;
        }
        const int type = quint8(data[at]);
        // The last row may be cut short. It is worked out as a full row filled with zeros, but
        // only the bytes that were present are put out.
        const qsizetype have = std::min(rowBytes, data.size() - at - 1);
        if (have <= 0)
            break;
        row.fill('\0');
        for (qsizetype k = 0; k < have; ++k)
            row[k] = data[at + 1 + k];
        for (qsizetype k = 0; k < rowBytes; ++k) {
            // row is restored in place, so left is a finished byte, while previous still holds the
            // whole row above.
            const int left = k >= bytesPerPixel ? quint8(row[k - bytesPerPixel]) : 0;
            const int up = quint8(previous[k]);
            const int upLeft = k >= bytesPerPixel ? quint8(previous[k - bytesPerPixel]) : 0;
            int value = quint8(row[k]);
            switch (type) {
            case 0:
                break;
            case 1:
                value += left;
                break;
            case 2:
                value += up;
                break;
            case 3:
                // The sum is taken as int and so does not wrap at 256: 200 and 100 give 150.
                value += (left + up) / 2;
                break;
            case 4: {
                // Takes whichever neighbour is nearest to left + up - upLeft, with ties going to
                // left and then to up. For 10, 20 and 12 the estimate is 18, and up, 2 away, is
                // chosen.
                const int estimate = left + up - upLeft;
                const int pa = std::abs(estimate - left);
                const int pb = std::abs(estimate - up);
                const int pc = std::abs(estimate - upLeft);
                value += (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : upLeft);
                break;
            }
            default:
                return std::nullopt;
            }
            row[k] = char(value & 0xFF);
        }
        out.append(row.constData(), have);
        previous = row;
    }
    return out;
}
