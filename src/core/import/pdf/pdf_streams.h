#pragma once

#include <QByteArray>

// A file's compressed streams unpacked as Poppler would unpack them to read its text, through every filter of
// their chains (Flate, LZW, run-length, ASCII hex and base-85): a few hundred kilobytes of one can unpack to
// gigabytes. A picture's stream, or a font program's, is not read as text and may unpack larger, but only where it
// is used as one: a stream that a page draws as its content is counted whatever its dictionary says, and the
// references are looked for in the object streams too. Returns the size of the first stream found to unpack past
// maxBytes (counted to a little past it), or 0 when none does. Each stream is unpacked once and its output dropped.
qsizetype streamUnpackedPastLimit(const QByteArray &bytes, qsizetype maxBytes);

// True when a page's content (a stream drawn as a page's /Contents, or a form) holds an operator that shows text,
// its streams unpacked as above, each to at most maxBytes.
bool drawsText(const QByteArray &bytes, qsizetype maxBytes);
