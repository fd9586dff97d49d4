#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Inflating for the import readers: raw deflate (ZIP entries) and zlib-wrapped deflate.
// Every call is bounded by an output cap, so a few kilobytes of crafted data cannot claim gigabytes.

enum class DeflateWrapping
{
    Raw,  // RFC 1951, no header (ZIP method 8)
    Zlib, // RFC 1950 header and Adler-32 trailer (PDF /FlateDecode)
};

enum class InflateStatus
{
    Ok,
    Corrupt,   // not a complete deflate stream: bad data, wrong checksum or cut short
    OverLimit, // the stream inflates to more than the cap allows
};

struct InflateResult
{
    InflateStatus status = InflateStatus::Corrupt;
    QByteArray bytes;           // the inflated data (what the cap kept of it) when status is Ok, else empty
    qsizetype inflatedSize = 0; // the bytes the stream inflated to, kept or not, when status is Ok
};

// Keeps at most `maxRun` bytes of each stretch of markup that starts at a "<" (a tag and the character data
// after it, up to the next "<"), finishing a UTF-8 sequence it has begun, and drops the rest of the stretch;
// 0 keeps every byte. Markup holds no "<" inside its texts, so a text of any length costs at most the cap.
class MarkupRunCap
{
public:
    explicit MarkupRunCap(qsizetype maxRun) : m_maxRun(maxRun) {}
    // Appends the kept bytes of the next piece of the data to `out`.
    void keep(QByteArrayView piece, QByteArray &out);

private:
    enum class State
    {
        Copying,
        Finishing, // the cap is reached inside a UTF-8 sequence
        Dropping,
    };
    qsizetype m_maxRun;
    qsizetype m_run = 0;
    State m_state = State::Copying;
};

// Inflates one stream up to its end marker; bytes after the end marker are ignored.
// At most maxOutput bytes are inflated: a stream that would give more is OverLimit, whatever `maxRun` keeps of
// them (see MarkupRunCap; 0 keeps them all).
// A size the caller expects (a ZIP entry's declared size) lets the output be allocated once; it is only a
// hint, bounded by the cap and by what the input could possibly inflate to.
InflateResult inflateBytes(QByteArrayView data, DeflateWrapping wrapping, qsizetype maxOutput,
                           qsizetype expectedSize = 0, qsizetype maxRun = 0);
