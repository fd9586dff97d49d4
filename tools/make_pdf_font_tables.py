#!/usr/bin/env python3
"""Writes src/core/import/pdf_font_tables.cpp: the four base encodings a PDF's simple fonts name, the glyph
names they and common generators use with their Unicode characters, and the advance widths of the standard
fonts a PDF may use without embedding or measuring them.

The data comes from reportlab's tables (the Adobe Glyph List and the core fonts' metrics):
    /usr/bin/python3 tools/make_pdf_font_tables.py > src/core/import/pdf_font_tables.cpp
    clang-format -i src/core/import/pdf_font_tables.cpp
"""
import importlib

from reportlab.pdfbase import _glyphlist

ENCODINGS = [
    ('kStandardEncoding', '_fontdata_enc_standard', 'StandardEncoding'),
    ('kWinAnsiEncoding', '_fontdata_enc_winansi', 'WinAnsiEncoding'),
    ('kMacRomanEncoding', '_fontdata_enc_macroman', 'MacRomanEncoding'),
    ('kPdfDocEncoding', '_fontdata_enc_pdfdoc', 'PDFDocEncoding'),
]
FONTS = ['helvetica', 'helveticabold', 'timesroman', 'timesbold', 'timesitalic', 'timesbolditalic']
FACE_NAMES = ['Helvetica', 'HelveticaBold', 'TimesRoman', 'TimesBold', 'TimesItalic', 'TimesBoldItalic']
# Names generators give glyphs that the encodings above do not hold.
EXTRA = {
    'rupee': 0x20B9, 'rupeeindian': 0x20B9, 'Rupee': 0x20B9, 'rupeesign': 0x20B9, 'indianrupee': 0x20B9,
    'nbspace': 0x00A0, 'nonbreakingspace': 0x00A0, 'sfthyphen': 0x00AD, 'softhyphen': 0x00AD, 'minus': 0x2212,
    'fi': 0xFB01, 'fl': 0xFB02, 'ff': 0xFB00, 'ffi': 0xFB03, 'ffl': 0xFB04, 'afii61352': 0x2116,
    'numero': 0x2116, 'dotlessi': 0x0131, 'Euro': 0x20AC, 'euro': 0x20AC, 'middot': 0x00B7,
    'figuredash': 0x2012, 'endash': 0x2013, 'emdash': 0x2014, 'bullet': 0x2022, 'ellipsis': 0x2026,
    'trademark': 0x2122, 'copyright': 0x00A9, 'registered': 0x00AE, 'degree': 0x00B0, 'multiply': 0x00D7,
    'divide': 0x00F7, 'plusminus': 0x00B1, 'percent': 0x0025, 'perthousand': 0x2030, 'checkmark': 0x2713,
    'Omega': 0x03A9, 'Delta': 0x0394, 'mu': 0x00B5, 'pi': 0x03C0, 'summation': 0x2211, 'infinity': 0x221E,
    'notequal': 0x2260, 'lessequal': 0x2264, 'greaterequal': 0x2265, 'arrowright': 0x2192,
    'arrowleft': 0x2190, 'arrowup': 0x2191, 'arrowdown': 0x2193, 'uni00A0': 0x00A0,
}


def load(module, name):
    return getattr(importlib.import_module('reportlab.pdfbase.' + module), name)


def main():
    encodings = [(cname, load(module, name)) for cname, module, name in ENCODINGS]
    widths = [load('_fontdata_widths_' + f, 'widths') for f in FONTS]
    names = set(EXTRA)
    for _, table in encodings:
        names.update(n for n in table if n)
    for table in widths:
        names.update(table)
    glyphs = {}
    for n in names:
        u = EXTRA.get(n, _glyphlist._glyphname2unicode.get(n))
        if isinstance(u, tuple):
            continue
        if u is None or u > 0xFFFF:
            continue
        glyphs[n] = u
    ordered = sorted(glyphs, key=lambda n: n.encode())
    index = {n: i for i, n in enumerate(ordered)}

    out = []
    w = out.append
    w('// Written by tools/make_pdf_font_tables.py; do not edit by hand.')
    w('#include "core/import/pdf_font_tables.h"')
    w('')
    w('namespace pdffonttables {')
    w('')
    w('const GlyphName kGlyphNames[] = {')
    line = '   '
    for n in ordered:
        item = ' {"%s", 0x%04X},' % (n, glyphs[n])
        if len(line) + len(item) > 118:
            w(line)
            line = '   '
        line += item
    w(line)
    w('};')
    w('const int kGlyphNameCount = %d;' % len(ordered))
    w('')
    for cname, table in encodings:
        w('const short %s[256] = {' % cname)
        codes = [index.get(n, -1) if n else -1 for n in table] + [-1] * (256 - len(table))
        for i in range(0, 256, 16):
            w('    ' + ', '.join(str(c) for c in codes[i:i + 16]) + ',')
        w('};')
        w('')
    w('namespace {')
    w('')
    for face, table in zip(FACE_NAMES, widths):
        row = [table.get(n, 0) for n in ordered]
        w('const unsigned short k%sWidths[%d] = {' % (face, len(ordered)))
        for i in range(0, len(row), 20):
            w('    ' + ', '.join(str(c) for c in row[i:i + 20]) + ',')
        w('};')
        w('')
    w('} // namespace')
    w('')
    w('const unsigned short *const kStandardWidths[standardFaceCount] = {%s};' %
      ', '.join('k%sWidths' % f for f in FACE_NAMES))
    w('')
    w('} // namespace pdffonttables')
    print('\n'.join(out))


main()
