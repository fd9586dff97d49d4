#include "core/import/pdf/pdf_page_words.h"

#include "core/import/import_limits.h"
#include "core/import/import_text.h"

#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// A word's box runs from its font's ascent to its descent: the baseline stands this share of the box's height
// above its bottom (fonts' descents lie between about 0.18 and 0.24 of it), and the text size is the height
// over kBoxPerEm.
constexpr double kDescentShare = 0.21;
// A box this much taller than its line's text (the height most of the line's characters have) is a fallback
// font's: a glyph the text's font lacks, from a font with a far taller ascent and deeper descent (Chromium's "₹"
// beside a figure in Arial stands 1.4 times the figure's height).
constexpr double kFallbackBoxShare = 1.3;
constexpr double kBoxPerEm = 1.0;
// A space of a word's font is taken as its characters' width in a monospaced word and kSpacePerCharacter of
// their mean width in another (page_rows.h tells words a cell apart by it).
constexpr double kSpacePerCharacter = 0.55;

thread_local PopplerMessageScope *t_messages = nullptr;

void _collectMessage(const QString &, const QVariant &)
{
    if (t_messages)
        t_messages->add(false);
}

} // namespace

// The function Poppler's own core gives its messages to, with their kind, which Poppler's Qt layer leaves out
// of the messages it passes on: a warning of something Poppler read past is no damage.
enum ErrorCategory
{
    errSyntaxWarning,
    errSyntaxError,
    errConfig,
    errCommandLine,
    errIO,
    errNotAllowed,
    errUnimplemented,
    errInternal,
};
__attribute__((visibility("default"))) void setErrorCallback(void (*callback)(ErrorCategory category,
                                                                              long long position, const char *message));

namespace {

// A message that tells of a part Poppler could not read: an error of the file's syntax, of reading it, or of
// Poppler's own, except the notice that it rebuilds a cross-reference (a file a few bytes off reads whole).
bool _tellsOfDamage(ErrorCategory category, const char *message)
{
    if (category != errSyntaxError && category != errIO && category != errInternal)
        return false;
    return !message || !std::strstr(message, "reconstruct");
}

void _collectCategorised(ErrorCategory category, long long, const char *message)
{
    if (t_messages)
        t_messages->add(_tellsOfDamage(category, message));
}

// The letters of a ligature a font maps its glyph to (ﬀ ﬁ ﬂ ﬃ ﬄ ﬅ ﬆ), so that a word reads and is searched as
// it is spelt; the ligature's box is shared out among its letters' edges.
void _withoutLigatures(QString &text, QList<float> &edges, float left)
{
    static const char *const letters[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    if (std::none_of(text.cbegin(), text.cend(),
                     [](QChar c) { return c.unicode() >= 0xFB00 && c.unicode() <= 0xFB06; }))
        return;
    const bool edged = edges.size() == text.size();
    QString out;
    QList<float> outEdges;
    out.reserve(text.size() + 4);
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text[k];
        if (c.unicode() >= 0xFB00 && c.unicode() <= 0xFB06) {
            const QLatin1String spelt(letters[c.unicode() - 0xFB00]);
            out += spelt;
            if (edged) {
                const float from = k > 0 ? edges[k - 1] : left;
                const float to = edges[k];
                for (qsizetype n = 1; n <= spelt.size(); ++n)
                    outEdges.append(from + (to - from) * float(n) / float(spelt.size()));
            }
        } else {
            out += c;
            if (edged)
                outEdges.append(edges[k]);
        }
    }
    text = std::move(out);
    edges = edged ? std::move(outEdges) : QList<float>();
}

// Whether a word may run two words together: a capital inside it after a small letter, a point or a bracket
// ("AmoDeposit", "No.Txn"). Only such a word keeps its characters' edges, where a reader may part it.
bool _mayRunTogether(const QString &text)
{
    for (qsizetype k = 1; k < text.size(); ++k) {
        const QChar before = text[k - 1];
        if (text[k].isUpper() && (before.isLower() || before == u'.' || before == u')'))
            return true;
    }
    return false;
}

bool _breaksWord(QChar c)
{
    return c.unicode() < 0x20 || isImportSpace(c);
}

// A space of a word's font, guessed from its characters' widths: their width when they are all as wide (a
// monospaced font), else a part of their mean width. `typewriter` when they are all as wide and one of them is a
// character that any other font prints narrow or wide (i, l, t, a point, m, w) beside another: then the font is a
// typewriter's for certain. (Figures are as wide as each other in most fonts, and so are "a", "n" and "d" in many.)
double _spaceOf(const Poppler::TextBox &box, const QString &text, bool &typewriter)
{
    typewriter = false;
    const QRectF whole = box.boundingBox();
    int count = 0;
    double narrowest = whole.width(), widest = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k].isLowSurrogate())
            continue;
        const QRectF r = box.charBoundingBox(count);
        if (r.isNull())
            break;
        narrowest = std::min(narrowest, r.width());
        widest = std::max(widest, r.width());
        ++count;
    }
    if (count == 0)
        return whole.height() * 0.3;
    const double mean = whole.width() / count;
    if (count < 2 || widest - narrowest > 0.02 * whole.height())
        return kSpacePerCharacter * mean;
    typewriter =
        std::any_of(text.begin(), text.end(), [&](QChar c) { return c != text.front(); }) &&
        std::any_of(text.begin(), text.end(), [](QChar c) { return QStringView(u"iljtfr.,:;!|mwMW").contains(c); });
    return mean;
}

// Builds a page's words in Poppler's reading order, each with its characters' edges, the words of each of
// Poppler's lines given one baseline: the one its first tallest word tells. A word's box tells its baseline only
// as well as its font's descent is guessed (kDescentShare), and a glyph the page's font lacks may be drawn from a
// fallback font whose box stands far taller and deeper (a "₹" beside a figure in Arial): a box more than
// kFallbackBoxShare of the height most of the line's characters have is such a font's, and tells no baseline. A
// word of Poppler's that holds white space (a no-break space, a tab a font maps its code to) is parted there by
// its characters' boxes, so that no word holds a space. A line's words are mostly of one font: a space measured on
// one (a monospaced one) holds for the words after it, and one measured on a typewriter's word for the whole line;
// the gaps between its words are told once the line is whole.
class _PageWords
{
public:
    _PageWords(double pageHeight, QList<PositionedWord> &out) : m_height(pageHeight), m_out(out) {}

    void addBox(const Poppler::TextBox &box, bool lineStart);
    void endLine();
    PageWordsRead read() const { return m_read; }

private:
    // A word's box height and baseline as its box tells them, with its characters, and whether something parted
    // it from the word before it.
    struct _Guess
    {
        double height;
        double y;
        qsizetype characters;
        bool spaceBefore;
        float typewriterSpace; // the word's space when its font is a typewriter's for certain, else 0
    };

    void add(QString text, QList<float> edges, const QRectF &r, bool lineStart, bool spaceBefore, double space,
             bool typewriter);
    const _Guess &baselineWord() const;

    double m_height;
    QList<PositionedWord> &m_out;
    PageWordsRead m_read;
    qsizetype m_lineFirst = 0;
    std::vector<_Guess> m_guesses;
    bool m_spaceAfterLast = false;
};

// The word whose box tells the line's baseline: the first of the tallest whose box is no fallback font's.
const _PageWords::_Guess &_PageWords::baselineWord() const
{
    const auto sameHeight = [](double a, double b) { return std::abs(a - b) <= 0.01; };
    // The height most of the line's characters have: its text's.
    const _Guess *text = nullptr;
    qsizetype most = -1;
    for (const _Guess &guess : m_guesses) {
        qsizetype count = 0;
        for (const _Guess &other : m_guesses)
            count += sameHeight(other.height, guess.height) ? other.characters : 0;
        if (count > most || (count == most && guess.height > text->height + 0.01)) {
            most = count;
            text = &guess;
        }
    }
    const _Guess *chosen = text;
    for (const _Guess &guess : m_guesses) {
        if (guess.height > chosen->height + 0.01 && guess.height <= kFallbackBoxShare * text->height)
            chosen = &guess;
    }
    return *chosen;
}

void _PageWords::endLine()
{
    if (m_guesses.empty())
        return;
    const double y = baselineWord().y;
    float typewriter = 0;
    for (const _Guess &guess : m_guesses)
        typewriter = std::max(typewriter, guess.typewriterSpace);
    for (qsizetype k = m_lineFirst; k < m_out.size(); ++k) {
        PositionedWord &word = m_out[k];
        word.y = y;
        word.space = std::max({word.space, typewriter, k > m_lineFirst ? m_out[k - 1].space : 0.0f});
        if (k > m_lineFirst)
            word.gap =
                wordGapOf(word.left - m_out[k - 1].right, std::max(m_out[k - 1].em, word.em),
                          std::max(m_out[k - 1].space, word.space), m_guesses[size_t(k - m_lineFirst)].spaceBefore);
    }
    m_guesses.clear();
}

// One word of the page, in the box r, with its characters' right edges; lineStart when it opens a line,
// spaceBefore when something parted it from the word before on its line.
void _PageWords::add(QString text, QList<float> edges, const QRectF &r, bool lineStart, bool spaceBefore, double space,
                     bool typewriter)
{
    PositionedWord word;
    word.space = float(space);
    _withoutLigatures(text, edges, float(r.left()));
    if (text.size() > kMaxImportedCell) {
        text = cutImportedText(text, kMaxImportedCell);
        edges.clear();
    }
    if (edges.size() != text.size() || !_mayRunTogether(text))
        edges.clear();
    m_read.characters += text.size();
    word.left = r.left();
    word.right = r.right();
    word.em = float(std::max(r.height() / kBoxPerEm, 1e-6));
    word.lineStart = lineStart || m_out.isEmpty();
    if (word.lineStart) {
        endLine();
        m_lineFirst = m_out.size();
    }
    m_guesses.push_back({r.height(), m_height - (r.bottom() - kDescentShare * r.height()), text.size(), spaceBefore,
                         typewriter ? float(space) : 0.0f});
    word.text = std::move(text);
    word.edges = std::move(edges);
    m_out.append(std::move(word));
}

// One of Poppler's words: its characters, each with its box (counted by code point, as Poppler counts them),
// parted where one is white space.
void _PageWords::addBox(const Poppler::TextBox &box, bool lineStart)
{
    const QString text = box.text();
    bool typewriter = false;
    const double space = _spaceOf(box, text, typewriter);
    QString piece;
    QList<float> pieceEdges;
    QRectF pieceBox;
    bool first = true, spaceBefore = m_spaceAfterLast, letters = false;
    const auto flush = [&] {
        if (!piece.isEmpty()) {
            add(piece, pieceEdges, pieceBox, lineStart && first, spaceBefore, space, typewriter);
            first = false;
        }
        piece.clear();
        pieceEdges.clear();
        pieceBox = QRectF();
    };
    const bool whole = std::none_of(text.begin(), text.end(), _breaksWord);
    int character = 0;
    for (qsizetype k = 0; k < text.size(); ++character) {
        const qsizetype length = text[k].isHighSurrogate() && k + 1 < text.size() ? 2 : 1;
        const QRectF charBox = box.charBoundingBox(character);
        if (length == 1 && _breaksWord(text[k])) {
            flush();
            spaceBefore = true;
        } else {
            letters = true;
            piece += QStringView(text).mid(k, length);
            if (whole)
                pieceBox = box.boundingBox();
            else
                pieceBox = pieceBox.isNull() ? (charBox.isNull() ? box.boundingBox() : charBox)
                                             : pieceBox.united(charBox.isNull() ? pieceBox : charBox);
            const float edge = float(charBox.isNull() ? pieceBox.right() : charBox.right());
            for (qsizetype n = 0; n < length; ++n)
                pieceEdges.append(edge);
        }
        k += length;
    }
    flush();
    // A glyph that gives a control character (a font without its map to Unicode) is drawn text without a letter.
    if (!letters && std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; }))
        ++m_read.glyphsWithoutLetters;
    m_spaceAfterLast = box.hasSpaceAfter();
}

} // namespace

PageWordsRead readPageWords(const Poppler::Page &page, QList<PositionedWord> &out)
{
    const std::vector<std::unique_ptr<Poppler::TextBox>> boxes = page.textList(Poppler::Page::Rotate0);
    out.clear();
    out.reserve(qsizetype(boxes.size()));
    _PageWords words(page.pageSizeF().height(), out);
    for (size_t i = 0; i < boxes.size(); ++i)
        words.addBox(*boxes[i], i == 0 || boxes[i - 1]->nextWord() != boxes[i].get());
    words.endLine();
    return words.read();
}

PopplerMessageScope::PopplerMessageScope() : m_previous(t_messages)
{
    static std::once_flag installed;
    std::call_once(installed, [] { Poppler::setDebugErrorFunction(&_collectMessage, QVariant()); });
    t_messages = this;
}

PopplerMessageScope::~PopplerMessageScope()
{
    t_messages = m_previous;
}

void PopplerMessageScope::takeKinds()
{
    setErrorCallback(&_collectCategorised);
}
