#include "core/import/pdf_text.h"

#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/pdf_objects.h"
#include "core/import/pdf_page_text.h"
#include "core/import/pdf_streams.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// How far from the start a PDF's "%PDF" may stand.
constexpr qsizetype kHeaderWindow = 1024;
// Two words whose baselines differ by no more than this stand in one row of the position-ordered reading.
constexpr double kSameRowY = 2;
// Gaps between glyphs, in parts of the text size: wider than the first starts a new word, and wider than the
// second (or than a few spaces of the font) a new cell, shown as two spaces.
constexpr double kWordGap = 0.2;
constexpr double kCellGap = 0.8;
constexpr double kCellGapInSpaces = 1.6;
// A glyph whose baseline stands this far (in text sizes) from the one before starts a new word.
constexpr double kBaselineShift = 0.3;

// How a word stands apart from the one before it on its line.
enum class _Gap : quint8
{
    none,
    word, // one space
    cell, // two spaces: a wide gap, a run of spaces or a tab
};

struct _Word
{
    QString text;
    double left = 0;
    double right = 0;
    double y = 0;
    double em = 0;
    double space = 0;
    _Gap before = _Gap::none;
    int breaks = 0; // line breaks of the plain reading before it
    bool cut = false;
};

struct _PageWords
{
    QList<_Word> words;
    int trailingBreaks = 0;
};

// The widths a gap is measured against: the larger text of the two sides, a space of its font kept within
// a sensible share of it.
std::pair<double, double> _gapLimits(double emA, double spaceA, double emB, double spaceB)
{
    const double em = std::max({emA, emB, 1e-6});
    const double space = std::clamp(std::max(spaceA, spaceB), 0.2 * em, 0.6 * em);
    return {kWordGap * em, std::min(kCellGap * em, kCellGapInSpaces * space)};
}

_Gap _gapBetween(double gap, double emA, double spaceA, double emB, double spaceB)
{
    const auto [word, cell] = _gapLimits(emA, spaceA, emB, spaceB);
    if (gap >= cell)
        return _Gap::cell;
    if (gap >= word || gap <= -word)
        return _Gap::word;
    return _Gap::none;
}

// The page's glyphs gathered into words: a word ends at a space, a tab, a line-moving operator, a glyph that
// stands apart from it (a gap wider than a part of the text size, a step back, another baseline).
_PageWords _words(const PdfPageText &page)
{
    _PageWords out;
    _Word current;
    bool open = false;
    bool havePrevious = false;
    double previousRight = 0, previousY = 0, previousEm = 0, previousSpace = 0;
    int spaces = 0;      // spaces (a tab as two) since the last glyph of text on this line
    bool forced = false; // something that says nothing stood between
    bool afterReturn = false;
    int breaks = 0;
    const auto finish = [&] {
        if (open && !current.text.isEmpty())
            out.words.append(std::move(current));
        current = _Word();
        open = false;
    };
    for (const PdfGlyph &glyph : page.glyphs) {
        if (glyph.kind != PdfGlyph::Kind::lineEnd)
            afterReturn = false;
        if (glyph.breaksBefore > 0) {
            finish();
            breaks += glyph.breaksBefore;
            havePrevious = false;
            spaces = 0;
            forced = false;
        }
        switch (glyph.kind) {
        case PdfGlyph::Kind::space:
            finish();
            spaces += int(glyph.text.size());
            continue;
        case PdfGlyph::Kind::tab:
            finish();
            spaces += 2;
            continue;
        case PdfGlyph::Kind::lineEnd:
            finish();
            // CR, LF and CR LF each end one line, also when CR and LF are codes of their own.
            for (const QChar c : glyph.text) {
                if (c == u'\r' || (c == u'\n' && !afterReturn))
                    ++breaks;
                afterReturn = c == u'\r';
            }
            havePrevious = false;
            spaces = 0;
            forced = false;
            continue;
        case PdfGlyph::Kind::blank:
            finish();
            forced = true;
            continue;
        case PdfGlyph::Kind::text:
            break;
        }
        _Gap gap = _Gap::none;
        if (havePrevious) {
            gap = _gapBetween(glyph.x - previousRight, previousEm, previousSpace, glyph.em, glyph.space);
            if (spaces >= 2)
                gap = _Gap::cell;
            else if (gap == _Gap::none &&
                     (spaces == 1 || forced ||
                      std::abs(glyph.y - previousY) > kBaselineShift * std::max(glyph.em, previousEm)))
                gap = _Gap::word;
        }
        if (!open || gap != _Gap::none || breaks > 0) {
            finish();
            open = true;
            current.left = glyph.x;
            current.right = glyph.right;
            current.y = glyph.y;
            current.em = glyph.em;
            current.space = glyph.space;
            current.before = havePrevious ? gap : _Gap::none;
            current.breaks = breaks;
            breaks = 0;
        }
        if (!current.cut) {
            if (current.text.size() + glyph.text.size() <= kMaxImportedCell) {
                current.text += glyph.text;
            } else {
                current.text = markCutText(QString(current.text + glyph.text), kMaxImportedCell);
                current.cut = true;
            }
        }
        current.right = std::max(current.right, glyph.right);
        current.em = std::max(current.em, glyph.em);
        current.space = std::max(current.space, glyph.space);
        previousRight = glyph.right;
        previousY = glyph.y;
        previousEm = glyph.em;
        previousSpace = glyph.space;
        havePrevious = true;
        spaces = 0;
        forced = false;
    }
    finish();
    out.trailingBreaks = breaks + page.trailingBreaks;
    return out;
}

QString _separator(_Gap gap)
{
    switch (gap) {
    case _Gap::none:
        return {};
    case _Gap::word:
        return QStringLiteral(" ");
    case _Gap::cell:
        return QStringLiteral("  ");
    }
    return {};
}

// Text written line by line, each line kept up to the longest (kMaxImportedCell) and then cut with "…".
class _LineText
{
public:
    void append(const QString &piece)
    {
        if (m_cut || piece.isEmpty())
            return;
        const qsizetype room = kMaxImportedCell - m_line;
        if (piece.size() <= room) {
            m_text += piece;
            m_line += piece.size();
            return;
        }
        if (room > 0) {
            m_text += markCutText(QStringView(piece).first(room), room);
        } else {
            // The line is full: its last character gives way to the mark.
            m_text.chop(m_text.size() >= 2 && m_text.back().isLowSurrogate() ? 2 : 1);
            m_text += QChar(0x2026);
        }
        m_cut = true;
    }
    void breakLine()
    {
        m_text += u'\n';
        m_line = 0;
        m_cut = false;
    }
    QString take() { return std::move(m_text); }

private:
    QString m_text;
    qsizetype m_line = 0;
    bool m_cut = false;
};

// The plain reading: the words in the order the page shows them, a line break at each line-moving operator,
// the gaps between words as one space or, for a cell's, two.
QString _plainText(const QList<_PageWords> &pages)
{
    _LineText out;
    for (const _PageWords &page : pages) {
        checkImportCancelled();
        bool lineStart = true;
        for (const _Word &word : page.words) {
            for (int k = 0; k < word.breaks; ++k) {
                out.breakLine();
                lineStart = true;
            }
            if (!lineStart)
                out.append(_separator(word.before));
            out.append(word.text);
            lineStart = false;
        }
        for (int k = 0; k < page.trailingBreaks; ++k)
            out.breakLine();
        out.breakLine();
    }
    return out.take();
}

// An order on positions that stays consistent when sums have run to infinity or NaN.
bool _less(double a, double b)
{
    if (std::isnan(a))
        return !std::isnan(b);
    if (std::isnan(b))
        return false;
    return a < b;
}

// The reading by position: each page's words in rows top first (a word joins the row whose first word's
// baseline is within 2 of its own), each row left to right; words that follow each other on the page keep
// the gap they have there, others are a cell apart when the space between them is wide.
QString _textByPosition(const QList<_PageWords> &pages)
{
    _LineText out;
    for (const _PageWords &page : pages) {
        checkImportCancelled();
        QList<qsizetype> order(page.words.size());
        for (qsizetype i = 0; i < order.size(); ++i)
            order[i] = i;
        const QList<_Word> &words = page.words;
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            if (_less(words[b].y, words[a].y))
                return true;
            if (_less(words[a].y, words[b].y))
                return false;
            return _less(words[a].left, words[b].left);
        });
        QList<QList<qsizetype>> rows;
        for (qsizetype i : order) {
            if (!rows.isEmpty() && std::abs(words[i].y - words[rows.last().first()].y) <= kSameRowY)
                rows.last().append(i);
            else
                rows.append(QList<qsizetype>{i});
        }
        for (QList<qsizetype> &row : rows) {
            std::stable_sort(row.begin(), row.end(),
                             [&](qsizetype a, qsizetype b) { return _less(words[a].left, words[b].left); });
            for (qsizetype k = 0; k < row.size(); ++k) {
                const _Word &word = words[row[k]];
                if (k > 0) {
                    const _Word &before = words[row[k - 1]];
                    const bool follows = row[k] == row[k - 1] + 1 && word.breaks == 0;
                    _Gap gap =
                        follows ? word.before
                                : _gapBetween(word.left - before.right, before.em, before.space, word.em, word.space);
                    if (!follows && gap == _Gap::none && word.left < before.right)
                        gap = _Gap::word;
                    out.append(_separator(gap));
                }
                out.append(word.text);
            }
            out.breakLine();
        }
    }
    return out.take();
}

// Runs of spaces and tabs as one space, or as two where there were two or more (a tab counts two), so that
// a line still splits into its cells at double spaces; control characters as spaces, lines trimmed, no
// leading blank line, runs of blank lines as one, no blank lines at the end. Written straight into one text.
QString _tidy(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    bool haveLine = false;
    bool blankPending = false;
    qsizetype start = 0;
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const qsizetype mark = out.size();
        if (haveLine)
            out += blankPending ? QStringLiteral("\n\n") : QStringLiteral("\n");
        const qsizetype contentStart = out.size();
        int blank = 0;
        for (qsizetype i = start; i < end; ++i) {
            char16_t c = text[i].unicode();
            if (c < 0x20 && c != u'\t')
                c = u' ';
            if (c == u' ' || c == u'\t') {
                blank += c == u'\t' ? 2 : 1;
                continue;
            }
            if (out.size() == contentStart && isImportSpace(QChar(c)))
                continue; // white space that opens the line
            if (blank > 0 && out.size() > contentStart)
                out += blank >= 2 ? QStringLiteral("  ") : QStringLiteral(" ");
            blank = 0;
            out += QChar(c);
        }
        while (out.size() > contentStart && isImportSpace(out.back()))
            out.chop(1);
        if (out.size() == contentStart) {
            out.truncate(mark);
            blankPending = haveLine;
        } else {
            haveLine = true;
            blankPending = false;
        }
        if (end >= n)
            break;
        start = end + (text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n' ? 2 : 1);
    }
    return out;
}

QList<QList<PositionedWord>> _positionedWords(const QList<_PageWords> &pages)
{
    QList<QList<PositionedWord>> out;
    out.reserve(pages.size());
    for (const _PageWords &page : pages) {
        QList<PositionedWord> words;
        words.reserve(page.words.size());
        for (const _Word &word : page.words)
            words.append({word.text, word.left, word.right, word.y});
        out.append(std::move(words));
    }
    return out;
}

bool _hasPdfHeader(const QByteArray &bytes)
{
    return QByteArrayView(bytes).first(std::min(bytes.size(), kHeaderWindow)).contains("%PDF");
}

} // namespace

bool looksLikePdf(const QByteArray &bytes)
{
    return bytes.size() > 4 && bytes.startsWith("%PDF");
}

bool PdfTextRead::hasText() const
{
    return !trimmedImportText(plain).isEmpty() || !trimmedImportText(byPosition).isEmpty();
}

namespace {

// Which views a reading builds: the wrappers of one view spare the others' work.
enum _View
{
    _plainView = 1,
    _positionView = 2,
    _wordsView = 4,
    _allViews = 7,
};

PdfTextRead _read(const QByteArray &bytes, const PdfLimits &limits, int views)
{
    PdfTextRead read;
    if (bytes.isEmpty()) {
        read.state = PdfFileState::empty;
        return read;
    }
    if (!_hasPdfHeader(bytes)) {
        read.state = PdfFileState::notPdf;
        return read;
    }
    PdfDocument document(bytes, limits);
    if (document.locked()) {
        read.state = PdfFileState::locked;
        return read;
    }
    read.decrypted = document.decrypted();

    QList<_PageWords> pages;
    PdfContentReader reader(&document);
    const QList<PdfPage> tree = document.pages();
    if (!tree.isEmpty()) {
        for (const PdfPage &page : tree) {
            checkImportCancelled();
            const PdfPageText text = reader.page(page.dictionary, page.resources);
            read.undecodedStrings += text.undecodedStrings;
            read.unreadableStreams += text.unreadableStreams;
            pages.append(_words(text));
        }
    } else if (!document.encrypted()) {
        // No page to be found: every stream that shows text stands for a page, its fonts unknown.
        int unreadable = 0;
        for (const QByteArray &stream : pdfContentStreams(bytes, limits, &unreadable)) {
            const PdfPageText text = reader.stream(stream);
            read.undecodedStrings += text.undecodedStrings;
            pages.append(_words(text));
        }
        read.unreadableStreams += unreadable;
    }
    if (views & _plainView)
        read.plain = _tidy(_plainText(pages));
    if (views & _positionView)
        read.byPosition = _tidy(_textByPosition(pages));
    if (views & _wordsView)
        read.wordsByPage = _positionedWords(pages);

    if (document.cutShort())
        read.state = PdfFileState::incomplete;
    else if (read.unreadableStreams > 0)
        read.state = PdfFileState::damaged;
    else if (tree.isEmpty() && !document.get(document.trailer(), "Root").isDictionary() &&
             std::all_of(pages.begin(), pages.end(), [](const _PageWords &page) { return page.words.isEmpty(); }))
        read.state = PdfFileState::damaged; // no catalog, no page, no text: nothing of the structure reads
    return read;
}

} // namespace

PdfTextRead readPdfText(const QByteArray &bytes, const PdfLimits &limits)
{
    return _read(bytes, limits, _allViews);
}

QString extractPdfText(const QByteArray &bytes, const PdfLimits &limits)
{
    return _read(bytes, limits, _plainView).plain;
}

QString extractPdfTextByPosition(const QByteArray &bytes, const PdfLimits &limits)
{
    return _read(bytes, limits, _positionView).byPosition;
}

QList<QList<PositionedWord>> extractPdfWordsByPage(const QByteArray &bytes, const PdfLimits &limits)
{
    return _read(bytes, limits, _wordsView).wordsByPage;
}
