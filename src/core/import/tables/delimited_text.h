#pragma once

#include <QByteArray>

// What the table reader tells of a file's bytes before it reads them as text (decodeImportedText, readDelimited and
// parseDelimited, table_reader.h, are defined beside these in delimited_text.cpp).

// UTF-16 text, with its byte-order mark or told by its zero bytes.
bool isUtf16Text(const QByteArray &bytes);
// No control bytes other than tab, line feed, form feed and carriage return: text in any 8-bit encoding.
bool looksLikeText(const QByteArray &bytes);
