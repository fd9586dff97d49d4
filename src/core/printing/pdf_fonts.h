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

// A glyph of the font program drawn as another of the face, with an advance of its own (in 1/1000 em): the
// program's glyphs from `first` (below) on, one for each code PdfWriter gives a glyph to read as other text or
// with another width, so that a reader taking a glyph's advance from the program (MuPDF) finds the code's width.
// A copy with a rise (in 1/1000 em, up) draws its glyph that far above where its code is shown, and one with a
// shift (in 1/1000 em, right) that far to the right of it (left when negative). A copy that is not used is left empty.
struct GlyphCopy
{
    quint32 glyph = 0;
    double advance = 0;
    bool used = false;
    double rise = 0;
    double shift = 0;
};

// A TrueType face (its glyf and loca tables among those Qt gives) with only the used glyphs' outlines, glyph 0,
// and the parts of composite glyphs; `used` has one entry per glyph of the face. The copies follow its glyphs.
QByteArray trueTypeSubset(const QRawFont &face, const std::vector<uint8_t> &used,
                          const std::vector<GlyphCopy> &copies = {});
// A face of other outlines (Type 1, CFF) as a TrueType font made of the used glyphs' paths, cubic curves turned
// into quadratic ones within half a font unit; `used` is indexed by glyph. The copies are glyphs `firstCopy` on.
QByteArray outlineFont(const QRawFont &face, const std::vector<uint8_t> &used, int firstCopy = 0,
                       const std::vector<GlyphCopy> &copies = {});
// A table of an sfnt file (empty when it has none).
QByteArray sfntTable(const QByteArray &file, const char *tag);

} // namespace printing::fontprogram
