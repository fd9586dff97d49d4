#pragma once

#include <QByteArray>
#include <QRawFont>

#include <cstdint>
#include <vector>

// The font programs PdfWriter embeds: TrueType (sfnt) files built from the faces Qt resolved, and the big-endian
// reading and writing of their tables.
namespace printing::fontprogram {

uint16_t be16(const QByteArray &b, qsizetype at);
int16_t bes16(const QByteArray &b, qsizetype at);
uint32_t be32(const QByteArray &b, qsizetype at);

// A TrueType face (its glyf and loca tables among those Qt gives) with only the used glyphs' outlines, glyph 0,
// and the parts of composite glyphs; `used` has one entry per glyph of the face.
QByteArray trueTypeSubset(const QRawFont &face, const std::vector<uint8_t> &used);
// A face of other outlines (Type 1, CFF) as a TrueType font made of the used glyphs' paths, cubic curves turned
// into quadratic ones within half a font unit; `used` is indexed by glyph.
QByteArray outlineFont(const QRawFont &face, const std::vector<uint8_t> &used);
// A table of an sfnt file (empty when it has none).
QByteArray sfntTable(const QByteArray &file, const char *tag);

} // namespace printing::fontprogram
