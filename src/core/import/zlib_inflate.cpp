/*
 * Inflates a whole deflate stream into one growing buffer under an output cap. The loop feeds zlib
 * until the stream ends, fails or fills the cap plus one byte, and the outcome then becomes Ok,
 * Corrupt or OverLimit.
 */
#include "core/import/zlib_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

InflateResult inflateBytes(QByteArrayView data, DeflateWrapping wrapping, qsizetype maxOutput, qsizetype expectedSize)
{
    z_stream zs{};
    if (inflateInit2(&zs, wrapping == DeflateWrapping::Raw ? -MAX_WBITS : MAX_WBITS) != Z_OK)
        return {};

    // One byte of room beyond the cap tells "exactly the cap" from "more than the cap".
    const qsizetype hardLimit = std::max<qsizetype>(maxOutput, 0) + 1;
    constexpr qsizetype chunkLimit = qsizetype(1) << 30; // zlib counts in 32-bit units
    QByteArray out;
    // Deflate gives at most about 1,032 bytes for one byte of input.
    const qsizetype possible = data.size() < (qsizetype(1) << 40) ? data.size() * 1032 + 1 : hardLimit;
    // An expected size of 1,000,000 for 100 input bytes is cut to 100 * 1032 + 1 = 103,201. The
    // added byte leaves room after an exact hint, so the buffer need not double just to reach the
    // end marker.
    const qsizetype hint = std::min(std::max<qsizetype>(expectedSize, 0), possible) + 1;
    out.resize(std::min(hardLimit, std::max({data.size() * 4, qsizetype(16 * 1024), hint})));
    qsizetype produced = 0;
    qsizetype consumed = 0;
    int rc = Z_OK;
    while (true) {
        if (zs.avail_in == 0 && consumed < data.size()) {
            const qsizetype take = std::min(chunkLimit, data.size() - consumed);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data() + consumed));
            zs.avail_in = uInt(take);
            consumed += take;
        }
        if (produced == out.size()) {
            if (out.size() >= hardLimit)
                break;
            out.resize(std::min(hardLimit, out.size() * 2));
        }
        const qsizetype room = std::min(chunkLimit, out.size() - produced);
        // Worked out afresh on each pass, because a resize can move the buffer.
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        zs.avail_out = uInt(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        produced += room - qsizetype(zs.avail_out);
        if (rc == Z_STREAM_END)
            break;
        if (rc == Z_BUF_ERROR && zs.avail_in == 0 && consumed >= data.size())
            break; // the input ran out before the end marker
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            break;
    }
    inflateEnd(&zs);

    // Tested before rc, which can still be Z_OK when the full buffer ended the loop.
    if (produced > maxOutput)
        return {InflateStatus::OverLimit, {}};
    if (rc != Z_STREAM_END)
        return {};
    out.truncate(produced);
    return {InflateStatus::Ok, out};
}
