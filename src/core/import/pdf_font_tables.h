#pragma once

// Tables of the fonts a PDF names without describing (pdf_font_tables.cpp, written by
// tools/make_pdf_font_tables.py): the base encodings of simple fonts, glyph names with their characters, and
// the widths of the standard fonts a PDF may use without embedding or measuring them.

namespace pdffonttables {

struct GlyphName
{
    const char *name;
    char16_t unicode;
};

// Sorted by name (byte order), for a binary search.
extern const GlyphName kGlyphNames[];
extern const int kGlyphNameCount;

// Code to index in kGlyphNames; -1 where the encoding has no glyph.
extern const short kStandardEncoding[256];
extern const short kWinAnsiEncoding[256];
extern const short kMacRomanEncoding[256];
extern const short kPdfDocEncoding[256];

// The standard fonts measured here; Courier is 600 units for every glyph, the oblique faces as their upright.
enum StandardFace
{
    helvetica,
    helveticaBold,
    timesRoman,
    timesBold,
    timesItalic,
    timesBoldItalic,
    standardFaceCount,
};

// Width in thousandths of the text size per glyph of kGlyphNames, 0 where the face has none.
extern const unsigned short *const kStandardWidths[standardFaceCount];

} // namespace pdffonttables
