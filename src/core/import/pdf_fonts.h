#pragma once

#include "core/import/pdf_objects.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The fonts of a PDF's pages as a text reader needs them: how a shown string splits into character codes,
// what each code says (through the font's ToUnicode map, else its encoding and glyph names, else an embedded
// TrueType program's own character maps) and how far it
// advances (the font's widths, the standard fonts' own metrics where a file gives none). Codes a font gives
// no text for are said to be undecoded, never shown as the codes themselves.

namespace pdffonts {

// The characters a glyph name stands for ("A", "rupee", "uni20B9", "u1F600", "f_i", "one.oldstyle");
// nothing for a name that says no character ("g12", "cid37").
std::optional<QString> glyphText(QByteArrayView name);

} // namespace pdffonts

// A character map of the format (a font's /ToUnicode or /Encoding CMap): its code space (codes of one to four
// bytes) and what each code maps to, text or a character identifier. Ranges are kept as ranges, so a map of
// any span costs what its entries cost; a map holds at most a bounded number of entries.
class PdfCMap
{
public:
    // Reads a CMap program. `toUnicode` reads bfchar/bfrange; otherwise cidchar/cidrange.
    void parse(QByteArrayView program, bool toUnicode);
    // The predefined horizontal or vertical identity of two-byte codes.
    static PdfCMap identity(bool vertical);

    bool empty() const { return m_singles.isEmpty() && m_ranges.empty(); }
    bool vertical() const { return m_vertical; }
    bool hasCodeSpace() const { return !m_codeSpace.empty(); }
    // The length of the code that starts at `bytes` (1 to 4), from the code space; 1 without one.
    int codeLength(const char *bytes, qsizetype available) const;
    // The text a code maps to (a ToUnicode map); nothing when it maps nowhere.
    std::optional<QString> text(quint32 code, int length) const;
    // The character identifier a code maps to (an encoding map); nothing when it maps nowhere.
    std::optional<quint32> cid(quint32 code, int length) const;
    // A code whose text is one space, when the map has one.
    std::optional<std::pair<quint32, int>> spaceCode() const { return m_space; }

private:
    struct CodeRange
    {
        quint8 low[4];
        quint8 high[4];
        int length;
    };
    struct Range
    {
        quint32 low;
        quint32 high;
        int length;
        QList<uint> start; // the text of the first code, as code points (bfrange with a start value)
        QStringList texts; // one text per code (bfrange with an array)
        quint32 cid = 0;   // cidrange
    };
    void _addRange(Range range);

    std::vector<CodeRange> m_codeSpace;
    QHash<quint64, QString> m_singles; // (length << 32 | code) → text
    QHash<quint64, quint32> m_cids;
    std::vector<Range> m_ranges;
    std::optional<std::pair<quint32, int>> m_space;
    bool m_identity = false;
    bool m_vertical = false;
    qsizetype m_entries = 0;
};

class PdfFont
{
public:
    // What one code of a string is.
    struct Code
    {
        quint32 code = 0;
        int length = 1;
        QString text;     // its characters (empty when it has none, or could not be decoded)
        double width = 0; // its advance in text space for a text size of 1 (thousandths of an em × 0.001)
        bool decoded = true;
        bool wordSpace = false; // a single-byte code 32, where word spacing applies
    };

    // The font a dictionary describes; fonts are read once per document by their object (PdfFontCache).
    static std::shared_ptr<const PdfFont> load(PdfDocument &document, const PdfObject &dictionary);
    // A font a page names but does not describe: its bytes read as Latin-1 and every character taken as
    // 4.2 units wide on the page, whatever the size, as the reader estimated before it read fonts.
    static std::shared_ptr<const PdfFont> unknown();

    bool isUnknown() const { return m_unknown; }
    bool vertical() const { return m_vertical; }
    // The width of a space in text space for a text size of 1.
    double spaceWidth() const { return m_spaceWidth; }
    // The codes of a shown string, at most `maxCodes` of them. For the unknown font, a hex string of two-byte
    // groups that each start with a zero byte reads as two-byte codes, and zero bytes of other hex strings say
    // nothing, as before.
    std::vector<Code> codes(const QByteArray &bytes, bool hex, qsizetype maxCodes) const;
    // The same into a list the caller keeps (its old contents replaced).
    void codes(const QByteArray &bytes, bool hex, qsizetype maxCodes, std::vector<Code> &out) const;

private:
    struct SimpleCode
    {
        QString text;
        double width = 0;
        bool decoded = false;
    };
    struct WidthRange
    {
        quint32 first;
        quint32 last;
        double width;             // one width for the whole range
        std::vector<double> each; // or one per identifier
    };
    double _cidWidth(quint32 cid) const;

    bool m_unknown = false;
    bool m_composite = false;
    bool m_vertical = false;
    double m_spaceWidth = 0.25;
    // Simple fonts: the 256 codes.
    std::vector<SimpleCode> m_simple;
    // Composite fonts.
    PdfCMap m_encoding;
    std::shared_ptr<PdfCMap> m_toUnicode;
    bool m_ucs2 = false; // a predefined map whose codes are UTF-16
    double m_defaultWidth = 1.0;
    std::vector<WidthRange> m_widths;
};

// The fonts of one document, each read once.
class PdfFontCache
{
public:
    explicit PdfFontCache(PdfDocument &document) : m_document(document) {}
    // The font of a font resource (a reference or a direct dictionary).
    std::shared_ptr<const PdfFont> font(const PdfObject &value);

private:
    PdfDocument &m_document;
    QHash<int, std::shared_ptr<const PdfFont>> m_byObject;
    // Fonts written in place in a resource dictionary, by the dictionary (kept, so that no other takes its place).
    QHash<const void *, std::pair<PdfObject, std::shared_ptr<const PdfFont>>> m_inPlace;
};
