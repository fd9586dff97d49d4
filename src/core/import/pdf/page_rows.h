#pragma once

#include <QList>
#include <QString>

#include <initializer_list>
#include <memory>

// One page's words as rows and cells: the one place where the readers of PDFs (the text by position, the bill
// reader, the statement reader) tell which words stand on one row of print and which a cell apart.
//
// A row: the words whose baselines stand within kSameRowTolerance of its first word's (the highest), top row first,
// each row left to right. A cell: the words of a row between wide gaps. Words that follow each other on one of
// Poppler's lines of text keep the gap they have there; others are a cell apart when the space between them is
// wide for their text (kCellGap of its size or kCellSpaces spaces of its font), else a word apart.

// How a word stands apart from the word before it on its row.
enum class WordGap : quint8
{
    none, // run on: one word of the page in two fonts
    word, // a space apart
    cell, // a wide gap: another cell
};

// Where each character of a word ends, kept for the few words that need it: most words hold none, and then take
// no more room than a pointer (a long bill has millions of words).
class CharacterEdges
{
public:
    CharacterEdges() = default;
    CharacterEdges(QList<float> values)
        : m_values(values.isEmpty() ? nullptr : std::make_unique<QList<float>>(std::move(values)))
    {
    }
    CharacterEdges(std::initializer_list<float> values) : CharacterEdges(QList<float>(values)) {}
    CharacterEdges(const CharacterEdges &other)
        : m_values(other.m_values ? std::make_unique<QList<float>>(*other.m_values) : nullptr)
    {
    }
    CharacterEdges(CharacterEdges &&) noexcept = default;
    CharacterEdges &operator=(const CharacterEdges &other)
    {
        if (this != &other)
            m_values = other.m_values ? std::make_unique<QList<float>>(*other.m_values) : nullptr;
        return *this;
    }
    CharacterEdges &operator=(CharacterEdges &&) noexcept = default;
    ~CharacterEdges() = default;

    // Left to right; empty where not kept.
    const QList<float> &values() const
    {
        static const QList<float> none;
        return m_values ? *m_values : none;
    }
    qsizetype size() const { return m_values ? m_values->size() : 0; }
    bool operator==(const CharacterEdges &other) const { return values() == other.values(); }

private:
    std::unique_ptr<QList<float>> m_values;
};

// One word of a page at its position on the page (in points from the page's bottom-left corner, larger y
// higher), as Poppler cuts the page's text into words: the words of one line of text share one baseline. Words
// made elsewhere (a test's, a fuzzer's) give text and box only; the rest is then not known and left as it is.
struct PositionedWord
{
    QString text;
    double left = 0;
    double right = 0; // where its last glyph ends
    double y = 0;     // its baseline
    // The size of its text (its box's height), and a space of its font guessed from its characters' widths: 0
    // where not known.
    float em = 0;
    float space = 0;
    // It opens one of Poppler's lines of text; else `gap` is how it stands from the word before it on that line.
    bool lineStart = true;
    WordGap gap = WordGap::none;
    // Where each of its characters ends (one for each UTF-16 unit of text, a pair's second as its first), as the
    // glyphs' boxes show, for a word that may run two words together (a capital inside it after a small letter, a
    // point or a bracket: "AmoDeposit", "No.Txn"); empty for other words and where not known.
    CharacterEdges edges{};

    bool operator==(const PositionedWord &) const = default;
};

// Words whose baselines stand no further apart than this are on one row of print: a line of text as every
// reader of these words groups it (the words of one line share one baseline; a subscript, a larger word or a
// writer's rounding moves a baseline a little).
inline constexpr double kSameRowTolerance = 2.5;

// One row of print of a page.
struct PageRow
{
    double y = 0;           // the baseline of its first word
    QList<qsizetype> words; // indexes into the page's words, left to right
    QList<WordGap> gaps;    // how each word stands from the one before it (the first's: none)
};

// The page's rows of print, top first. Words whose position is not a number stand at the end.
QList<PageRow> pageRows(const QList<PositionedWord> &words);

// How a word stands from the one before it, `gap` points to its right: a cell apart when the gap is wide for a
// text of size `em` in a font whose space is `space`; a word apart when it is wider than a sliver or a space
// stood between them (`spaceAfter`); else run on.
WordGap wordGapOf(double gap, double em, double space, bool spaceAfter);

// How a word stands from the word before it on its row by the gap between them alone, as pageRows tells it for words
// that do not follow each other on one of Poppler's lines: wordGapOf with the larger text size and space of the two
// (taken from their characters' widths where not known), and never run on.
WordGap wordGapBetween(const PositionedWord &before, const PositionedWord &word);

// Where the word's character at `at` begins (the end of the one before it): from the glyphs' boxes where they are
// known, else shared out by the characters.
double characterLeft(const PositionedWord &word, qsizetype at);

// The word parted before its character at `at` (0 < at < its size), each part where its glyphs stand.
std::pair<PositionedWord, PositionedWord> partWord(const PositionedWord &word, qsizetype at);
