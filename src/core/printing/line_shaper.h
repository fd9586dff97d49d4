#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <cstdint>
#include <array>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class QTextLayout;

namespace printing {

class TextPiece;

// A part of a laid-out line as shaping placed it: its glyphs, each with its font, and the clusters they form with
// the text's characters (a conjunct, a ligature, a reordered vowel sign is one cluster of several characters; a
// plain letter one of one), in line order, each cluster's glyphs together.
struct ShapedLine
{
    struct Glyph
    {
        int font = 0; // in fonts
        quint32 index = 0;
        QPointF at; // on the baseline, from the layout's origin
    };
    struct Cluster
    {
        QString text;
        int first = 0; // glyphs [first, last)
        int last = 0;
    };
    std::vector<QRawFont> fonts;
    std::vector<Glyph> glyphs;
    std::vector<Cluster> clusters;
    // For a whole cell line: its width in 1/64 point and its metrics (QTextLine's).
    int64_t width64 = 0;
    double height = 0;
    double ascent = 0;
    double descent = 0;
    // A line a LineShaper keeps for its life (a word, a text that does not split into words): what drawing it wrote
    // the first time, to write again wherever it recurs (Canvas::showKept()).
    bool kept = false;
    mutable std::shared_ptr<const TextPiece> piece;
};

// The characters [from, from + length) of a laid-out text as glyphs and clusters.
ShapedLine shapedLine(const QTextLayout &layout, int from, int length);

// Single lines of text in one font, measured and placed from each character's glyph instead of shaping every
// string: shaping costs microseconds a string, and a long table's cells are mostly dates, amounts and names.
//
// A character is plain when the font's first face draws it alone as one glyph, with the line metrics of that
// face. A pair of plain characters is plain when shaping the two together gives the same two glyphs, the
// second at the first one's advance (no kerning, no ligature). A string of plain characters whose neighbours
// are all plain pairs is laid out by QTextLayout glyph for glyph as the characters' own glyphs side by side,
// so its width and glyphs come from the two caches; any other string (also one ending in a space) answers "not
// plain" and its caller lays it out with QTextLayout. Widths are in 1/64 point, the fixed point QTextLayout adds
// advances in, so the sums are the ones it finds.
class LineShaper
{
public:
    explicit LineShaper(const QFont &font);
    ~LineShaper();
    LineShaper(const LineShaper &) = delete;
    LineShaper &operator=(const LineShaper &) = delete;

    // The font's first face; false when even a digit is not drawn by it alone (nothing is plain then).
    bool usable() const { return m_usable; }
    // The height and ascent of a line of plain characters (QTextLine::height() and ascent()).
    double lineHeight() const { return m_lineHeight; }
    double ascent() const { return m_ascent; }
    const QRawFont &rawFont() const { return m_raw; }

    static constexpr int64_t notPlain = -1;
    // The width of the text in 1/64 point, or notPlain (also for an empty text or one ending in a space).
    int64_t width64(QStringView text);
    // Whether a plain text (as width64 accepted it, `width64` its answer) stays one line in QTextLayout at the line width: no glyph's
    // ink reaches past the width where the glyph ends (its advances so far and how far its ink overhangs its own
    // advance), which is what QTextLayout checks before it wraps. False leaves the decision to QTextLayout.
    bool fitsIn(QStringView text, int64_t width64, double width) const;
    // Appends the glyphs of a plain text (as width64 accepted it) with the first at `origin` (on the baseline).
    void appendGlyphs(QStringView text, QPointF origin, QList<quint32> &glyphs, QList<QPointF> &positions) const;

    // Any other text of one line (not empty, no line break, not ending in a space) as QTextLayout lays it out in
    // the font; null for one that is not one line. A line of words in Latin letters and the Indian scripts is put
    // together from its words (wordShaped()), each shaped once, the same glyphs as the whole line's shaping gives,
    // anew into a line the shaper keeps until its next call, and kept from its second call on: a long table of
    // distinct texts keeps no glyphs per row. Any other line is shaped once and kept for the shaper's life.
    const ShapedLine *shaped(const QString &text);
    // The width (1/64 point) and height of shaped(text) without its glyphs: a line of words summed from its words (kept
    // per word, nothing per text), any other found once per text; notPlain for a text that is not one line.
    struct Measure
    {
        int64_t width64 = notPlain;
        double height = 0;
    };
    Measure measured(const QString &text);
    // The text put together from its words as shaped() would, or null where it does not split (a text of one word,
    // of another script, right to left, or whose words' shaping does not add up to the line's); the whole line's
    // shaping gives the same glyphs, positions, clusters and metrics.
    std::unique_ptr<ShapedLine> wordShaped(QStringView text);
    // The text shaped whole by QTextLayout, or null when it is not one line.
    std::unique_ptr<ShapedLine> lineShaped(const QString &text) const;

    // A word of a line with the spaces after it, as wordShaped() puts the line together: a word shaped by QTextLayout
    // that the shaper keeps (its glyphs from the word's top left), or glyphs of the shaper's own, one a character
    // (of the first face when `plain`, else of what the word's script draws digits and signs with; fonts in
    // wordFonts()); where it starts along the line, its width with its spaces, its ascent and descent.
    struct Word
    {
        const ShapedLine *shaped = nullptr;
        QVarLengthArray<ShapedLine::Glyph, 16> glyphs;
        bool plain = false;
        qsizetype from = 0, length = 0; // of the text
        int64_t x64 = 0;
        int64_t width64 = 0;
        double ascent = 0, descent = 0;
    };
    struct Words
    {
        QVarLengthArray<Word, 8> words;
        int64_t width64 = 0;
        double ascent = 0, descent = 0;
        // QTextLine's height: its ascent and descent together, rounded up to a whole point.
        double height() const;
    };
    // The words of a text as wordShaped() puts them together, without copying their glyphs into a line; false where
    // the text does not split so. A table draws a cell of words so, each word where it starts.
    bool words(QStringView text, Words &out);
    const std::vector<QRawFont> &wordFonts() const { return m_fonts; }

private:
    struct Glyph
    {
        quint32 index = 0;
        int32_t advance64 = 0;
        int32_t overhang64 = 0; // the ink past the advance, 0 for none
        int8_t state = 0;       // 0 unknown, 1 plain, -1 not plain
    };
    // What is known of a font's characters and pairs, the same in every document: shapers of one font start from
    // what the program learnt before and hand back what they learnt when they go (under a lock, so documents
    // written on several threads share it).
    struct Learnt
    {
        std::vector<std::unique_ptr<std::array<Glyph, 256>>> glyphs; // by UTF-16 code unit, in pages
        std::vector<int8_t> asciiPairs;                               // 128 × 128: 0 unknown, 1 plain, -1 not
        std::unordered_map<uint32_t, bool> otherPairs;
        int32_t widestOverhang64 = 0; // of the plain glyphs known
    };
    // What a word in an Indian script's item draws a character alone or two characters together with (digits,
    // spaces and signs after a word of that script are drawn in its font), as for plain characters above.
    struct ContextGlyph
    {
        int font = -1; // in m_fonts
        quint32 index = 0;
        int32_t advance64 = 0;
        int8_t state = 0; // 0 unknown, 1 plain, -1 not plain
    };
    struct TextHash
    {
        using is_transparent = void;
        size_t operator()(QStringView text) const noexcept { return qHash(text); }
    };
    struct TextEqual
    {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };
    struct Context
    {
        QString prefix; // a letter of the script and a space, what its words are shaped after; none for script 0
        int64_t prefixWidth64 = 0; // notPlain when the prefix does not shape as a letter and a space
        double ascent = 0, descent = 0; // of the prefix
        std::unordered_map<char16_t, ContextGlyph> glyphs;
        std::unordered_map<uint32_t, bool> pairs;
        // The words shaped after the prefix, their glyphs from the word's start; null: not usable.
        std::unordered_map<QString, std::unique_ptr<ShapedLine>, TextHash, TextEqual> words;
    };
    // A word of a line: its glyphs as the line draws them from its start, and its width with its trailing spaces.
    bool _plainWord(QStringView text, Word &word);
    bool _contextWord(int script, QStringView text, Word &word);
    Context &_context(int script);
    const ContextGlyph &_contextGlyph(Context &context, char16_t c);
    bool _contextPair(Context &context, char16_t a, char16_t b);
    // The word shaped by QTextLayout after the context's prefix (script 0: alone), its glyphs from the word's start.
    const ShapedLine *_wordShaped(int script, QStringView text);
    int _fontIndex(const QRawFont &font);
    // The character as a string of its own, made once.
    const QString &_charText(char16_t c);
    int64_t _plainWidth(QStringView text);

    static void _copy(const Learnt &from, Learnt &to);
    static std::map<QString, Learnt> &_learntFonts();
    const Glyph &_glyph(char16_t c);
    // The slot of `c`: the table is made in pages of 256 code units as characters of them are asked for, so a
    // shaper costs little to make (a document makes one per text style).
    Glyph &_slot(char16_t c);
    const Glyph &_known(char16_t c) const;
    bool _plainPair(char16_t a, char16_t b);

    QFont m_font;
    QRawFont m_raw;
    bool m_usable = false;
    double m_lineHeight = 0;
    double m_ascent = 0;
    double m_descent = 0;
    QString m_key; // of the font in the program's learnt tables
    Learnt m_learnt;
    bool m_learning = false; // something was found out since the shaper was made
    // What is known of each text shaped(): a whole line's glyphs (null for a line put together from its words until
    // it is asked for again) and the line's measure.
    struct Known
    {
        std::unique_ptr<ShapedLine> whole;
        Measure measure;
        bool asked = false;
    };
    Known &_known(const QString &text);
    bool _assemble(QStringView text, ShapedLine &line);
    std::unordered_map<QString, Known> m_shaped;
    ShapedLine m_assembled; // the last line put together from its words
    Words m_words;          // the last line measured from its words
    std::map<int, Context> m_contexts; // by script, 0 for words shaped alone
    std::vector<QRawFont> m_fonts;     // of the context glyphs and plain words
    std::unordered_map<char16_t, QString> m_charTexts;
};

} // namespace printing
