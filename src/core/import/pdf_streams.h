#pragma once

#include "core/import/pdf_text.h"

#include <QByteArray>
#include <QList>

// Finding the streams of a PDF that may hold page text when its pages cannot be found (pdf_text reads pages
// through pdf_objects first): the raw bytes are scanned for "stream" keywords, each stream's dictionary read
// for its filters and kind, and its data decoded.

// The content streams that may hold text, in file order, each as Latin-1 bytes: filters applied in order
// (Flate, ASCII85 and ASCIIHex); a stream with another filter or data that does not decode is left out, and
// so are font programs, images, metadata and character maps, which are not pages. `unreadable`, when given,
// counts the Flate streams whose data does not inflate.
QList<QByteArray> pdfContentStreams(const QByteArray &file, const PdfLimits &limits, int *unreadable = nullptr);

// The bytes of PDF syntax both the stream finder and the text readers look at.
namespace pdfbytes {

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

} // namespace pdfbytes
