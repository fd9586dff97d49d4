#include "core/printing/line_shaper.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QMutex>
#include <QTextLayout>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <utility>

namespace printing {

namespace {

struct Shaped
{
    QList<QGlyphRun> runs;
    int64_t width64 = 0;
    double ascent = 0;
    double descent = 0;
    double height = 0;
    bool oneLine = false;
};

// The line the table cells' text is laid out as (same font, no wrapping within the width, trailing spaces
// counted); false when the text makes more than one line.
bool _layOut(QTextLayout &layout)
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(1.0e6);
        line.setPosition(QPointF(0, 0));
    }
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    return line.isValid() && !more;
}

// A character shaping leaves alone: drawn by one glyph of its own, in the order of the text.
bool _simple(QChar c)
{
    if (c.isSurrogate() || c.isMark() || c.category() == QChar::Other_Format || c == QChar::LineSeparator)
        return false;
    switch (c.script()) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
        return true;
    default:
        return false;
    }
}

// The text laid out as one line that counts its trailing spaces, as the table cells' lines are laid out
// otherwise (same font, no wrapping within the width).
Shaped _shape(const QString &text, const QFont &font)
{
    Shaped s;
    QTextLayout layout(text, font);
    if (!_layOut(layout))
        return s;
    const QTextLine line = layout.lineAt(0);
    s.oneLine = true;
    s.width64 = std::llround(line.naturalTextWidth() * 64.0);
    s.ascent = line.ascent();
    s.descent = line.descent();
    s.height = line.height();
    s.runs = layout.glyphRuns();
    return s;
}

// A character written right to left, or one that embeds, overrides or isolates a direction.
bool _rightToLeftOrControl(QChar c)
{
    switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirPDF:
    case QChar::DirRLI:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

// Characters that shaping can move, join, reorder or break on are never plain.
bool _mayBePlain(char16_t c)
{
    const QChar q(c);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || q.isSurrogate())
        return false;
    if (q.isSpace() && c != u' ')
        return false;
    switch (q.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
        return false;
    default:
        break;
    }
    return !_rightToLeftOrControl(q) && q.direction() != QChar::DirNSM && q.direction() != QChar::DirBN;
}

} // namespace

namespace {

// What the program learnt of each font's characters, by the font (its families, its description and the face
// and size its text is drawn in).
QMutex g_learntMutex;

} // namespace

// Copies what `from` knows into `to` (which may know nothing yet).
void LineShaper::_copy(const Learnt &from, Learnt &to)
{
    to.glyphs.resize(0x100);
    to.asciiPairs.resize(128 * 128, 0);
    for (size_t p = 0; p < from.glyphs.size(); ++p) {
        if (!from.glyphs[p])
            continue;
        std::unique_ptr<std::array<Glyph, 256>> &page = to.glyphs[p];
        if (!page)
            page = std::make_unique<std::array<Glyph, 256>>();
        for (size_t i = 0; i < 256; ++i) {
            if ((*from.glyphs[p])[i].state != 0)
                (*page)[i] = (*from.glyphs[p])[i];
        }
    }
    for (size_t i = 0; i < from.asciiPairs.size(); ++i) {
        if (from.asciiPairs[i] != 0)
            to.asciiPairs[i] = from.asciiPairs[i];
    }
    to.otherPairs.insert(from.otherPairs.begin(), from.otherPairs.end());
    to.widestOverhang64 = std::max(to.widestOverhang64, from.widestOverhang64);
}

std::map<QString, LineShaper::Learnt> &LineShaper::_learntFonts()
{
    static std::map<QString, LineShaper::Learnt> fonts;
    return fonts;
}

LineShaper::LineShaper(const QFont &font) : m_font(font)
{
    m_learnt.glyphs.resize(0x100);
    m_learnt.asciiPairs.assign(128 * 128, 0);
    const Shaped digit = _shape(QStringLiteral("0"), m_font);
    if (!digit.oneLine || digit.runs.size() != 1 || digit.runs.front().glyphIndexes().size() != 1)
        return;
    m_raw = digit.runs.front().rawFont();
    m_ascent = digit.ascent;
    m_descent = digit.descent;
    m_lineHeight = digit.height;
    m_usable = m_raw.isValid();
    if (!m_usable)
        return;
    m_key = m_font.families().join(QLatin1Char('\n')) + QLatin1Char('\n') + m_font.toString() + QLatin1Char('\n') +
            QString::number(int(m_font.hintingPreference())) + QLatin1Char('\n') + m_raw.familyName() +
            QLatin1Char('\n') + m_raw.styleName() + QLatin1Char('\n') + QString::number(m_raw.pixelSize()) +
            QLatin1Char('\n') + QString::number(m_raw.weight()) + QLatin1Char('\n') +
            QString::number(int(m_raw.style()));
    const QMutexLocker lock(&g_learntMutex);
    if (const auto found = _learntFonts().find(m_key); found != _learntFonts().end())
        _copy(found->second, m_learnt);
}

LineShaper::~LineShaper()
{
    if (!m_learning || m_key.isEmpty())
        return;
    const QMutexLocker lock(&g_learntMutex);
    _copy(m_learnt, _learntFonts()[m_key]);
}

LineShaper::Glyph &LineShaper::_slot(char16_t c)
{
    std::unique_ptr<std::array<Glyph, 256>> &page = m_learnt.glyphs[c >> 8];
    if (!page)
        page = std::make_unique<std::array<Glyph, 256>>();
    return (*page)[c & 0xff];
}

const LineShaper::Glyph &LineShaper::_known(char16_t c) const
{
    static const Glyph unknown;
    const std::unique_ptr<std::array<Glyph, 256>> &page = m_learnt.glyphs[c >> 8];
    return page ? (*page)[c & 0xff] : unknown;
}

const LineShaper::Glyph &LineShaper::_glyph(char16_t c)
{
    Glyph &g = _slot(c);
    if (g.state != 0)
        return g;
    m_learning = true;
    g.state = -1;
    if (!m_usable || !_mayBePlain(c))
        return g;
    const Shaped s = _shape(QString(QChar(c)), m_font);
    if (!s.oneLine || s.runs.size() != 1 || s.runs.front().rawFont() != m_raw || s.ascent != m_ascent ||
        s.descent != m_descent || s.height != m_lineHeight)
        return g;
    const QGlyphRun &run = s.runs.front();
    // Glyph 0 is the face's missing glyph: a character no font has is drawn as a box, and extracted from a span.
    if (run.glyphIndexes().size() != 1 || run.glyphIndexes().front() == 0 || run.positions().front().x() != 0)
        return g;
    g.index = run.glyphIndexes().front();
    g.advance64 = int32_t(s.width64);
    // QTextLayout's own measure of the ink past the advance: the glyph's right bearing, when it is negative.
    const double bearing = QFontMetricsF(m_font).rightBearing(QChar(c));
    g.overhang64 = bearing < 0 ? int32_t(std::ceil(-bearing * 64.0)) : 0;
    m_learnt.widestOverhang64 = std::max(m_learnt.widestOverhang64, g.overhang64);
    g.state = 1;
    return g;
}

bool LineShaper::_plainPair(char16_t a, char16_t b)
{
    const auto decide = [&] {
        const Glyph &ga = _glyph(a);
        const Glyph &gb = _glyph(b);
        const QChar pair[] = {QChar(a), QChar(b)};
        const Shaped s = _shape(QString(pair, 2), m_font);
        if (!s.oneLine || s.runs.size() != 1 || s.runs.front().rawFont() != m_raw)
            return false;
        const QGlyphRun &run = s.runs.front();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        return indexes.size() == 2 && indexes[0] == ga.index && indexes[1] == gb.index &&
               std::llround((positions[1].x() - positions[0].x()) * 64.0) == ga.advance64 &&
               s.width64 == int64_t(ga.advance64) + gb.advance64;
    };
    if (a < 128 && b < 128) {
        int8_t &known = m_learnt.asciiPairs[size_t(a) * 128 + b];
        if (known == 0) {
            m_learning = true;
            known = decide() ? 1 : -1;
        }
        return known > 0;
    }
    const uint32_t key = (uint32_t(a) << 16) | b;
    const auto found = m_learnt.otherPairs.find(key);
    if (found != m_learnt.otherPairs.end())
        return found->second;
    m_learning = true;
    return m_learnt.otherPairs.emplace(key, decide()).first->second;
}

int64_t LineShaper::width64(QStringView text)
{
    // A trailing space counts in QTextLayout's natural width but not where it aligns the line: left to it.
    if (!m_usable || text.isEmpty() || text.back() == u' ')
        return notPlain;
    return _plainWidth(text);
}

int64_t LineShaper::_plainWidth(QStringView text)
{
    if (!m_usable || text.isEmpty())
        return notPlain;
    int64_t sum = 0;
    char16_t previous = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const Glyph &g = _glyph(c);
        if (g.state < 0)
            return notPlain;
        if (i > 0 && !_plainPair(previous, c))
            return notPlain;
        sum += g.advance64;
        previous = c;
    }
    return sum;
}

bool LineShaper::fitsIn(QStringView text, int64_t width64, double width) const
{
    const int64_t room = int64_t(std::floor(std::max(1.0, width) * 64.0));
    // No glyph's ink reaches further past the line's end than the widest overhang of any.
    if (width64 + m_learnt.widestOverhang64 <= room)
        return true;
    int64_t x = 0;
    for (const QChar c : text) {
        const Glyph &g = _known(c.unicode());
        x += g.advance64;
        if (x + g.overhang64 > room)
            return false;
    }
    return true;
}

void LineShaper::appendGlyphs(QStringView text, QPointF origin, QList<quint32> &glyphs, QList<QPointF> &positions) const
{
    int64_t x64 = 0;
    for (const QChar c : text) {
        const Glyph &g = _known(c.unicode());
        glyphs.append(g.index);
        positions.append(QPointF(origin.x() + double(x64) / 64.0, origin.y()));
        x64 += g.advance64;
    }
}

} // namespace printing

namespace printing {

ShapedLine shapedLine(const QTextLayout &layout, int from, int length)
{
    ShapedLine out;
    const auto fontOf = [&](const QRawFont &font) {
        for (size_t i = 0; i < out.fonts.size(); ++i) {
            if (out.fonts[i] == font)
                return int(i);
        }
        out.fonts.push_back(font);
        return int(out.fonts.size()) - 1;
    };
    // The glyphs in line order: the line's runs stand in its order, each run's glyphs in theirs. (The layout's own
    // list of runs gathers each font's glyphs into one run, which puts a line of several fonts out of order.)
    const QTextLine line = layout.lineForTextPosition(from);
    if (!line.isValid())
        return out;
    std::vector<ShapedLine::Glyph> all;
    for (const QGlyphRun &run : line.glyphRuns(from, length)) {
        const int font = fontOf(run.rawFont());
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i)
            all.push_back({font, indexes[i], positions[i]});
    }
    const QString text = layout.text().mid(from, length);
    if (all.empty())
        return out;

    // Characters shaping left alone are one glyph each, left to right.
    if (qsizetype(all.size()) == text.size() && std::all_of(text.begin(), text.end(), _simple)) {
        std::stable_sort(all.begin(), all.end(),
                         [](const ShapedLine::Glyph &a, const ShapedLine::Glyph &b) { return a.at.x() < b.at.x(); });
        out.glyphs = std::move(all);
        for (qsizetype i = 0; i < text.size(); ++i)
            out.clusters.push_back({text.mid(i, 1), int(i), int(i) + 1});
        return out;
    }

    // Any other: a character and the glyphs QTextLayout gives for it alone are of one cluster (for a character
    // inside a cluster that is the cluster's first glyph, for its last character all of them), and so is
    // whatever shares a glyph with them. Nodes: the characters, then the glyphs.
    const int chars = int(text.size());
    std::vector<int> parent(size_t(chars) + all.size());
    std::iota(parent.begin(), parent.end(), 0);
    const std::function<int(int)> root = [&](int n) {
        while (parent[size_t(n)] != n)
            n = parent[size_t(n)] = parent[size_t(parent[size_t(n)])];
        return n;
    };
    for (int c = 0; c < chars; ++c) {
        for (const QGlyphRun &run : line.glyphRuns(from + c, 1)) {
            const int font = fontOf(run.rawFont());
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < indexes.size(); ++i) {
                for (size_t g = 0; g < all.size(); ++g) {
                    if (all[g].font == font && all[g].index == indexes[i] && all[g].at == positions[i])
                        parent[size_t(root(chars + int(g)))] = root(c);
                }
            }
        }
    }
    // The clusters in the order of their first glyphs; a glyph no character claimed is a cluster without text.
    std::vector<int> clusterOf(parent.size(), -1);
    for (size_t g = 0; g < all.size(); ++g) {
        const int r = root(chars + int(g));
        if (clusterOf[size_t(r)] < 0) {
            clusterOf[size_t(r)] = int(out.clusters.size());
            out.clusters.emplace_back();
        }
    }
    for (int c = 0; c < chars; ++c) {
        const int cluster = clusterOf[size_t(root(c))];
        if (cluster >= 0)
            out.clusters[size_t(cluster)].text += text[c];
    }
    std::vector<std::vector<int>> members(out.clusters.size());
    for (size_t g = 0; g < all.size(); ++g)
        members[size_t(clusterOf[size_t(root(chars + int(g)))])].push_back(int(g));
    for (size_t k = 0; k < out.clusters.size(); ++k) {
        out.clusters[k].first = int(out.glyphs.size());
        for (const int g : members[k])
            out.glyphs.push_back(all[size_t(g)]);
        out.clusters[k].last = int(out.glyphs.size());
    }
    return out;
}

std::unique_ptr<ShapedLine> LineShaper::lineShaped(const QString &text) const
{
    const bool broken = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
    if (text.isEmpty() || broken)
        return nullptr;
    QTextLayout layout(text, m_font);
    if (!_layOut(layout))
        return nullptr;
    const QTextLine only = layout.lineAt(0);
    auto line = std::make_unique<ShapedLine>(shapedLine(layout, 0, int(text.size())));
    line->width64 = std::llround(only.naturalTextWidth() * 64.0);
    line->height = only.height();
    line->ascent = only.ascent();
    line->descent = only.descent();
    return line;
}

LineShaper::Known &LineShaper::_known(const QString &text)
{
    if (const auto found = m_shaped.find(text); found != m_shaped.end())
        return found->second;
    Known known;
    if (!text.isEmpty() && text.back() != u' ') {
        if (_assemble(text, m_assembled)) {
            known.measure = {m_assembled.width64, m_assembled.height};
        } else if ((known.whole = lineShaped(text))) {
            known.measure = {known.whole->width64, known.whole->height};
            known.whole->kept = true;
        }
    }
    return m_shaped.emplace(text, std::move(known)).first->second;
}

LineShaper::Measure LineShaper::measured(const QString &text)
{
    // A line of words is measured from them: a long table's distinct texts keep nothing per text.
    if (words(text, m_words))
        return {m_words.width64, m_words.height()};
    return _known(text).measure;
}

const ShapedLine *LineShaper::shaped(const QString &text)
{
    Known &known = _known(text);
    if (known.whole || known.measure.width64 == notPlain)
        return known.whole.get();
    if (!_assemble(text, m_assembled))
        return nullptr;
    // A text asked for again (a name that repeats down a ledger) keeps its glyphs.
    if (std::exchange(known.asked, true)) {
        known.whole = std::make_unique<ShapedLine>(m_assembled);
        known.whole->kept = true;
        return known.whole.get();
    }
    return &m_assembled;
}

namespace {

bool _indic(int script)
{
    return script >= QChar::Script_Devanagari && script <= QChar::Script_Malayalam;
}

// Whether a font drew a glyph that PdfWriter embeds: not Qt's stand-in box font, not a face's missing glyph.
bool _drawn(const QRawFont &font, quint32 glyph)
{
    return font.isValid() && font.pixelSize() > 0 && glyph != 0;
}

} // namespace

// Words shaped apart give the glyphs of the whole line when QTextLayout would shape the same characters in the
// same items and fonts and nothing in the fonts reaches across a space: the line's items are found as Qt finds them
// (a character of no script of its own goes with the item before it, at the start with the first script after it;
// a mark never starts an item), and a word is shaped in the script of its item: a word that starts with a letter
// of its own script alone, any other (digits, signs) after a letter of its item's script and a space, whose
// glyphs are then left out. A word of plain characters in a Latin item is drawn from the plain glyphs, digits and
// signs in an Indian script's item from what that script's font draws them with (each character alone and each
// pair together, as for plain characters). Where a space and the character after it are in one item and font, they
// must not affect each other's glyphs (tried in the first face and for digits and signs; across a space between
// words of an Indian script the fonts hold no kerning or ligature).
std::unique_ptr<ShapedLine> LineShaper::wordShaped(QStringView text)
{
    auto line = std::make_unique<ShapedLine>();
    if (!_assemble(text, *line))
        return nullptr;
    return line;
}

bool LineShaper::words(QStringView text, Words &out)
{
    out.words.clear();
    if (!m_usable || text.isEmpty() || text.back() == u' ')
        return false;
    // Each character's item script, as Qt's itemization gives it.
    QVarLengthArray<int, 64> scripts(text.size());
    int current = QChar::Script_Common;
    qsizetype itemStart = 0;
    bool spaced = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isSurrogate() || c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == u'\t' || _rightToLeftOrControl(c))
            return false;
        const int script = c.script();
        if (script != QChar::Script_Common && script != QChar::Script_Inherited && script != QChar::Script_Latin &&
            !_indic(script))
            return false;
        spaced = spaced || (c == u' ' && i > 0);
        if (script == current || script <= QChar::Script_Common)
            continue;
        if (current <= QChar::Script_Common) {
            current = script;
            continue;
        }
        if (c.isMark())
            continue;
        std::fill(scripts.begin() + itemStart, scripts.begin() + i, current);
        itemStart = i;
        current = script;
    }
    std::fill(scripts.begin() + itemStart, scripts.end(), current);
    if (!spaced)
        return false;

    // The words, each with the spaces after it.
    QVarLengthArray<qsizetype, 16> starts{0};
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i - 1] == u' ' && text[i] != u' ')
            starts.push_back(i);
    }
    if (starts.size() < 2)
        return false;
    starts.push_back(text.size());

    QVarLengthArray<Word, 8> &words = out.words;
    words.resize(starts.size() - 1);
    int64_t x64 = 0;
    out.ascent = out.descent = 0;
    for (qsizetype w = 0; w + 1 < starts.size(); ++w) {
        const qsizetype from = starts[w];
        const QStringView word = text.mid(from, starts[w + 1] - from);
        const QChar first = text[from];
        const int script = scripts[from];
        const bool ownScript = first.script() > QChar::Script_Common && !first.isMark();
        bool latin = true;  // every character in a Latin (or no script's) item
        bool signs = true;  // every character of no script of its own
        for (qsizetype i = from; i < starts[w + 1]; ++i) {
            latin = latin && scripts[i] <= QChar::Script_Latin;
            signs = signs && text[i].script() <= QChar::Script_Common && !text[i].isMark();
        }
        Word &piece = words[w];
        piece.shaped = nullptr;
        piece.from = from;
        piece.length = word.size();
        piece.x64 = x64;
        piece.plain = latin && _plainWord(word, piece);
        if (!piece.plain && !(signs && _indic(script) && _contextWord(script, word, piece))) {
            // A word of the line's only item of no script shapes alone as it does in the line.
            piece.shaped = _wordShaped(ownScript || script == QChar::Script_Common ? 0 : script, word);
            if (!piece.shaped)
                return false;
            piece.glyphs.clear();
            piece.width64 = piece.shaped->width64;
            piece.ascent = piece.shaped->ascent;
            piece.descent = piece.shaped->descent;
        }
        // The space before the word and its first character, in one item: their glyphs are the same together.
        if (w > 0 && scripts[from - 1] == script) {
            // (A character the first face lacks is drawn in another font than the space, shaped apart from it.)
            if (script <= QChar::Script_Latin && m_raw.supportsCharacter(first) && !_plainPair(u' ', first.unicode()))
                return false;
            if (_indic(script) && first.script() <= QChar::Script_Common &&
                !_contextPair(_context(script), u' ', first.unicode()))
                return false;
        }
        x64 += piece.width64;
        out.ascent = std::max(out.ascent, piece.ascent);
        out.descent = std::max(out.descent, piece.descent);
    }
    out.width64 = x64;
    return true;
}

double LineShaper::Words::height() const
{
    return std::ceil(ascent + descent);
}

bool LineShaper::_assemble(QStringView text, ShapedLine &out)
{
    Words &split = m_words;
    if (!words(text, split))
        return false;
    const QVarLengthArray<Word, 8> &words = split.words;

    // The line: each word's glyphs and clusters at its place, on the line's baseline.
    ShapedLine *line = &out;
    line->fonts.clear();
    line->glyphs.clear();
    line->clusters.clear();
    line->ascent = split.ascent;
    line->descent = split.descent;
    size_t glyphs = 0, clusters = 0;
    for (const Word &piece : words) {
        glyphs += piece.shaped ? piece.shaped->glyphs.size() : size_t(piece.glyphs.size());
        clusters += piece.shaped ? piece.shaped->clusters.size() : size_t(piece.glyphs.size());
    }
    line->glyphs.reserve(glyphs);
    line->clusters.reserve(clusters);
    const auto fontOf = [&](const QRawFont &font) {
        for (size_t i = 0; i < line->fonts.size(); ++i) {
            if (line->fonts[i] == font)
                return int(i);
        }
        line->fonts.push_back(font);
        return int(line->fonts.size()) - 1;
    };
    for (qsizetype w = 0; w < words.size(); ++w) {
        const Word &piece = words[w];
        const QPointF shift(double(piece.x64) / 64.0, line->ascent - piece.ascent);
        if (piece.shaped) {
            QVarLengthArray<int, 4> fonts;
            for (const QRawFont &font : piece.shaped->fonts)
                fonts.push_back(fontOf(font));
            const int base = int(line->glyphs.size());
            for (const ShapedLine::Glyph &g : piece.shaped->glyphs)
                line->glyphs.push_back({fonts[size_t(g.font)], g.index, g.at + shift});
            for (const ShapedLine::Cluster &c : piece.shaped->clusters)
                line->clusters.push_back({c.text, c.first + base, c.last + base});
        } else {
            for (qsizetype i = 0; i < piece.glyphs.size(); ++i) {
                const ShapedLine::Glyph &g = piece.glyphs[i];
                const int at = int(line->glyphs.size());
                line->glyphs.push_back({fontOf(m_fonts[size_t(g.font)]), g.index, g.at + shift});
                line->clusters.push_back({_charText(text[piece.from + i].unicode()), at, at + 1});
            }
        }
    }
    line->width64 = split.width64;
    line->height = split.height();
    line->kept = false;
    line->piece.reset();
    return true;
}

const QString &LineShaper::_charText(char16_t c)
{
    QString &known = m_charTexts[c];
    if (known.isEmpty())
        known = QString(QChar(c));
    return known;
}

int LineShaper::_fontIndex(const QRawFont &font)
{
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i] == font)
            return int(i);
    }
    m_fonts.push_back(font);
    return int(m_fonts.size()) - 1;
}

bool LineShaper::_plainWord(QStringView text, Word &word)
{
    const int64_t width = _plainWidth(text);
    if (width == notPlain)
        return false;
    const int font = _fontIndex(m_raw);
    int64_t x64 = 0;
    word.glyphs.clear();
    for (const QChar c : text) {
        const Glyph &g = _known(c.unicode());
        word.glyphs.push_back({font, g.index, QPointF(double(x64) / 64.0, m_ascent)});
        x64 += g.advance64;
    }
    word.width64 = width;
    word.ascent = m_ascent;
    word.descent = m_descent;
    return true;
}

LineShaper::Context &LineShaper::_context(int script)
{
    const auto [at, added] = m_contexts.try_emplace(script);
    Context &context = at->second;
    if (!added || script == 0)
        return context;
    // A letter of the script (its "ka"; "a" for Latin) and a space.
    const char16_t letter = script == QChar::Script_Latin ? u'a' : char16_t(0x0915 + 0x80 * (script - QChar::Script_Devanagari));
    context.prefix = QString(QChar(letter)) + QLatin1Char(' ');
    const std::unique_ptr<ShapedLine> prefix = lineShaped(context.prefix);
    const bool usable = prefix && prefix->clusters.size() == 2 && prefix->clusters[0].text.size() == 1 &&
                        prefix->clusters[1].text == QStringLiteral(" ") && prefix->glyphs.size() == 2 &&
                        _drawn(prefix->fonts[size_t(prefix->glyphs[0].font)], prefix->glyphs[0].index);
    context.prefixWidth64 = usable ? prefix->width64 : notPlain;
    if (usable) {
        context.ascent = prefix->ascent;
        context.descent = prefix->descent;
    }
    return context;
}

const ShapedLine *LineShaper::_wordShaped(int script, QStringView text)
{
    Context &context = _context(script);
    if (const auto found = context.words.find(text); found != context.words.end())
        return found->second.get();
    std::unique_ptr<ShapedLine> word;
    if (context.prefixWidth64 != notPlain)
        word = lineShaped(QString(context.prefix).append(text));
    // The prefix's two clusters come first and go; what is left is the word's, from its start.
    const qsizetype skip = context.prefix.size();
    if (word && skip > 0) {
        if (word->clusters.size() <= size_t(skip) || word->clusters[0].text != context.prefix.left(1) ||
            word->clusters[1].text != QStringLiteral(" ") || word->clusters[0].first != 0 ||
            word->clusters[1].last != 2) {
            word.reset();
        } else {
            word->glyphs.erase(word->glyphs.begin(), word->glyphs.begin() + 2);
            word->clusters.erase(word->clusters.begin(), word->clusters.begin() + 2);
            const double shift = double(context.prefixWidth64) / 64.0;
            for (ShapedLine::Glyph &g : word->glyphs)
                g.at.rx() -= shift;
            for (ShapedLine::Cluster &c : word->clusters) {
                c.first -= 2;
                c.last -= 2;
            }
            word->width64 -= context.prefixWidth64;
        }
    }
    if (word) {
        for (const ShapedLine::Glyph &g : word->glyphs) {
            if (!_drawn(word->fonts[size_t(g.font)], g.index)) {
                word.reset();
                break;
            }
        }
    }
    if (word)
        word->kept = true;
    return context.words.emplace(text.toString(), std::move(word)).first->second.get();
}

const LineShaper::ContextGlyph &LineShaper::_contextGlyph(Context &context, char16_t c)
{
    ContextGlyph &g = context.glyphs[c];
    if (g.state != 0)
        return g;
    g.state = -1;
    if (context.prefixWidth64 == notPlain)
        return g;
    const std::unique_ptr<ShapedLine> s = lineShaped(context.prefix + QChar(c));
    if (!s || s->clusters.size() != 3 || s->glyphs.size() != 3 || s->clusters[2].text != QString(QChar(c)) ||
        s->ascent != context.ascent || s->descent != context.descent)
        return g;
    const ShapedLine::Glyph &glyph = s->glyphs[2];
    if (!_drawn(s->fonts[size_t(glyph.font)], glyph.index) ||
        std::llround(glyph.at.x() * 64.0) != context.prefixWidth64)
        return g;
    g.font = _fontIndex(s->fonts[size_t(glyph.font)]);
    g.index = glyph.index;
    g.advance64 = int32_t(s->width64 - context.prefixWidth64);
    g.state = 1;
    return g;
}

bool LineShaper::_contextPair(Context &context, char16_t a, char16_t b)
{
    const uint32_t key = (uint32_t(a) << 16) | b;
    if (const auto found = context.pairs.find(key); found != context.pairs.end())
        return found->second;
    const ContextGlyph ga = _contextGlyph(context, a);
    const ContextGlyph gb = _contextGlyph(context, b);
    bool plain = false;
    if (ga.state > 0 && gb.state > 0) {
        const QChar pair[] = {QChar(a), QChar(b)};
        const std::unique_ptr<ShapedLine> s = lineShaped(context.prefix + QString(pair, 2));
        plain = s && s->glyphs.size() == 4 && m_fonts[size_t(ga.font)] == s->fonts[size_t(s->glyphs[2].font)] &&
                m_fonts[size_t(gb.font)] == s->fonts[size_t(s->glyphs[3].font)] && s->glyphs[2].index == ga.index &&
                s->glyphs[3].index == gb.index &&
                std::llround(s->glyphs[2].at.x() * 64.0) == context.prefixWidth64 &&
                std::llround(s->glyphs[3].at.x() * 64.0) == context.prefixWidth64 + ga.advance64 &&
                s->width64 == context.prefixWidth64 + ga.advance64 + gb.advance64;
    }
    return context.pairs.emplace(key, plain).first->second;
}

bool LineShaper::_contextWord(int script, QStringView text, Word &word)
{
    Context &context = _context(script);
    word.glyphs.clear();
    int64_t x64 = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const ContextGlyph &g = _contextGlyph(context, text[i].unicode());
        if (g.state < 0 || (i > 0 && !_contextPair(context, text[i - 1].unicode(), text[i].unicode())))
            return false;
        word.glyphs.push_back({g.font, g.index, QPointF(double(x64) / 64.0, context.ascent)});
        x64 += g.advance64;
    }
    word.width64 = x64;
    word.ascent = context.ascent;
    word.descent = context.descent;
    return true;
}

} // namespace printing
