#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Inflating for the import readers: raw deflate (ZIP entries) and zlib-wrapped deflate (PDF streams).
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
    QByteArray bytes; // the inflated data when status is Ok, else empty
};

// Inflates one stream up to its end marker; bytes after the end marker are ignored.
// At most maxOutput bytes are produced: a stream that would give more is OverLimit.
// A size the caller expects (a ZIP entry's declared size) lets the output be allocated once; it is only a
// hint, bounded by the cap and by what the input could possibly inflate to.
InflateResult inflateBytes(QByteArrayView data, DeflateWrapping wrapping, qsizetype maxOutput,
                           qsizetype expectedSize = 0);
