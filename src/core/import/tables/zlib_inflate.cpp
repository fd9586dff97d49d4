/*
 * Inflates a raw or zlib-wrapped deflate stream through one reused window and copies out only the
 * bytes a per-stretch markup cap keeps. inflateBytes picks the framing and turns the outcome into
 * a status, while _inflate runs the zlib loop and hands each window to MarkupRunCap::keep. The
 * windows must arrive in stream order, because the cap carries its run length and state from one
 * piece to the next. The output limit counts inflated bytes, whether kept or dropped.
 */
#include "core/import/tables/zlib_inflate.h"

#include "core/import/import_cancel.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

bool _continuesSequence(char c)
{
    // Continuation bytes have the form 10xxxxxx: 0xA9 matches, while ASCII and a lead byte such as
    // 0xC3 do not.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

// Runs a small state machine that survives between calls, so a stretch may be split over pieces at
// any byte. With a cap of 4, "<a>hello<b>" gives "<a>h<b>": four bytes are copied, "ello" is
// dropped, and the next "<" starts a new count.
void MarkupRunCap::keep(QByteArrayView piece, QByteArray &out)
{
    if (m_maxRun <= 0) {
        out.append(piece);
        return;
    }
    const char *p = piece.data();
    const char *const end = p + piece.size();
    while (p < end) {
        if (m_state == State::Dropping) {
            const void *lt = std::memchr(p, '<', size_t(end - p));
            if (!lt)
                return;
            p = static_cast<const char *>(lt);
            m_state = State::Copying;
        }
        // If the piece ends inside the sequence, the state stays Finishing and the next piece
        // supplies the remaining bytes.
        if (m_state == State::Finishing) {
            const char *q = p;
            while (q < end && _continuesSequence(*q))
                ++q;
            out.append(p, q - p);
            p = q;
            if (p == end)
                return;
            m_state = *p == '<' ? State::Copying : State::Dropping;
            continue;
        }
        if (*p == '<')
            m_run = 0;
        // The stretch goes on to the next "<" or the cap, whichever comes first.
        const qsizetype span = std::min<qsizetype>(m_maxRun - m_run, end - p);
        // The search starts one byte on, since p may itself be the "<" that opens this stretch;
        // finding it again would copy nothing and loop forever.
        const void *lt = span > 1 ? std::memchr(p + 1, '<', size_t(span - 1)) : nullptr;
        const char *stop = lt ? static_cast<const char *>(lt) : p + span;
        out.append(p, stop - p);
        m_run += stop - p;
        p = stop;
        if (!lt && m_run >= m_maxRun)
            m_state = State::Finishing;
    }
}

namespace {

struct _Inflated
{
    int rc = Z_OK;
    bool overLimit = false;
    qsizetype produced = 0;
    QByteArray out;
};

_Inflated _inflate(QByteArrayView data, int windowBits, qsizetype maxOutput, qsizetype expectedSize, qsizetype maxRun)
{
    _Inflated result;
    z_stream zs{};
    if (inflateInit2(&zs, windowBits) != Z_OK) {
        result.rc = Z_STREAM_ERROR;
        return result;
    }
    // zlib's state is released however the loop ends, a cancelled read included.
    struct _End
    {
        z_stream *zs;
        ~_End() { inflateEnd(zs); }
    } end{&zs};

    constexpr qsizetype chunkLimit = qsizetype(1) << 30; // zlib counts in 32-bit units
    constexpr qsizetype windowSize = qsizetype(256) * 1024;
    // A negative limit becomes zero, so the window still has one byte and any output at all shows
    // as over the limit.
    maxOutput = std::max<qsizetype>(maxOutput, 0);
    QByteArray &out = result.out;
    if (maxRun <= 0) {
        // Deflate gives at most about 1,032 bytes for one byte of input.
        const qsizetype possible = data.size() < (qsizetype(1) << 40) ? data.size() * 1032 + 1 : maxOutput;
        const qsizetype hint = std::min(std::max<qsizetype>(expectedSize, 0), possible);
        out.reserve(std::min(maxOutput, std::max({data.size() * 4, qsizetype(16 * 1024), hint})));
    }
    // Inflated a window at a time; only what the cap keeps is copied out, so a huge text is never held whole.
    QByteArray window(std::min(windowSize, maxOutput + 1), Qt::Uninitialized);
    MarkupRunCap cap(maxRun);
    qsizetype consumed = 0;
    int rc = Z_OK;
    while (true) {
        checkImportCancelled(); // a window at a time: a read abandoned mid-stream ends at once
        if (zs.avail_in == 0 && consumed < data.size()) {
            const qsizetype take = std::min(chunkLimit, data.size() - consumed);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data() + consumed));
            zs.avail_in = uInt(take);
            consumed += take;
        }
        // The window is overwritten on each pass; zlib keeps its own history for back references.
        zs.next_out = reinterpret_cast<Bytef *>(window.data());
        zs.avail_out = uInt(window.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        const qsizetype got = window.size() - qsizetype(zs.avail_out);
        // With a limit of 10 the window holds 11 bytes, so an eleventh byte is seen here, while a
        // stream of exactly 10 passes.
        if (result.produced + got > maxOutput) {
            cap.keep(QByteArrayView(window.constData(), maxOutput - result.produced), out);
            result.produced += got;
            result.overLimit = true;
            break;
        }
        result.produced += got;
        cap.keep(QByteArrayView(window.constData(), got), out);
        if (rc == Z_STREAM_END)
            break;
        if (rc == Z_BUF_ERROR && zs.avail_in == 0 && consumed >= data.size())
            break; // the input ran out before the end marker
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            break;
    }
    result.rc = rc;
    return result;
}

} // namespace

InflateResult inflateBytes(QByteArrayView data, DeflateWrapping wrapping, qsizetype maxOutput, qsizetype expectedSize,
                           qsizetype maxRun)
{
    _Inflated inflated =
        _inflate(data, wrapping == DeflateWrapping::Raw ? -MAX_WBITS : MAX_WBITS, maxOutput, expectedSize, maxRun);
    // Tested before rc, which may be Z_OK or even Z_STREAM_END when the limit stopped the loop.
    if (inflated.overLimit)
        return {InflateStatus::OverLimit, {}};
    if (inflated.rc != Z_STREAM_END)
        return {};
    return {InflateStatus::Ok, std::move(inflated.out), inflated.produced};
}
