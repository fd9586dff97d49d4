#include "core/import/pdf/pdf_text.h"

#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"

#include <poppler-qt6.h>

#include <QStringList>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// How far from the start a PDF's "%PDF" may stand.
constexpr qsizetype kHeaderWindow = 1024;
// A word's box runs from its font's ascent to its descent: the baseline stands this share of the box's height
// above its bottom (fonts' descents lie between about 0.18 and 0.24 of it), and the text size is the height
// over kBoxPerEm.
constexpr double kDescentShare = 0.21;
constexpr double kBoxPerEm = 1.0;
// Gaps between words. Narrower than kWordGap of the text size, with no space after the word, the two run on
// (Poppler ends a word where the font changes inside it, say). A space of the font is taken as its characters'
// width in a monospaced word and kSpacePerCharacter of their mean width in another; a gap of kCellSpaces such
// spaces, or of kCellGap of the text size, stands the words a cell apart, shown as two spaces.
constexpr double kWordGap = 0.1;
constexpr double kSpacePerCharacter = 0.55;
constexpr double kCellSpaces = 1.6;
constexpr double kCellGap = 0.8;
// Of the messages Poppler gives while reading, the first few are kept to tell what went wrong.
constexpr int kKeptMessages = 16;

// How a word stands apart from the one before it on its line.
enum class _Gap : quint8
{
    none,
    word, // one space
    cell, // two spaces: a wide gap
};

struct _Word
{
    QString text;
    double left = 0;
    double right = 0;
    double y = 0;
    double em = 0;
    double space = 0; // a space of its font, guessed from its characters' widths
    _Gap before = _Gap::none;
    bool lineStart = true; // the first word of one of Poppler's lines of text
};

using _PageWords = QList<_Word>;

// Poppler's messages go to one function for the whole program; each read on each thread collects its own.
struct _Messages
{
    int count = 0;
    QStringList kept;
};

thread_local _Messages *t_messages = nullptr;

void _collectMessage(const QString &message, const QVariant &)
{
    if (!t_messages)
        return;
    ++t_messages->count;
    if (t_messages->kept.size() < kKeptMessages)
        t_messages->kept.append(message);
}

// Collects Poppler's messages on this thread for as long as it lives.
class _MessageScope
{
public:
    explicit _MessageScope(_Messages *messages) : m_previous(t_messages)
    {
        static std::once_flag installed;
        std::call_once(installed, [] { Poppler::setDebugErrorFunction(&_collectMessage, QVariant()); });
        t_messages = messages;
    }
    ~_MessageScope() { t_messages = m_previous; }
    _MessageScope(const _MessageScope &) = delete;
    _MessageScope &operator=(const _MessageScope &) = delete;

private:
    _Messages *m_previous;
};

bool _abandoned(const QVariant &)
{
    return importCancelRequested();
}

_Gap _gapBetween(double gap, double em, double space, bool spaceAfter)
{
    if (gap >= std::min(kCellGap * em, kCellSpaces * space))
        return _Gap::cell;
    if (spaceAfter || gap >= kWordGap * em || gap <= -kWordGap * em)
        return _Gap::word;
    return _Gap::none;
}

bool _breaksWord(QChar c)
{
    return c.unicode() < 0x20 || isImportSpace(c);
}

// A space of a word's font, guessed from its characters' widths: their width when they are all as wide (a
// monospaced font), else a part of their mean width.
double _spaceOf(const Poppler::TextBox &box, const QString &text)
{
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
    return count >= 2 && widest - narrowest <= 0.02 * whole.height() ? mean : kSpacePerCharacter * mean;
}

// A page's words in Poppler's reading order, the words of each of its lines given the baseline of the line's
// tallest word. A word of Poppler's that holds white space (a no-break space, a tab a font maps its code to)
// is parted there by its characters' boxes, so that no word holds a space. Returns the characters the page's
// words hold.
qsizetype _pageWords(const Poppler::Page &page, _PageWords &out)
{
    const std::vector<std::unique_ptr<Poppler::TextBox>> boxes =
        page.textList(Poppler::Page::Rotate0, &_abandoned, QVariant());
    checkImportCancelled();
    const double height = page.pageSizeF().height();
    qsizetype characters = 0;
    out.reserve(qsizetype(boxes.size()));
    qsizetype lineFirst = 0;
    double lineY = 0, lineHeight = -1;
    bool spaceAfterLast = false;
    const auto endLine = [&] {
        for (qsizetype k = lineFirst; k < out.size(); ++k)
            out[k].y = lineY;
    };
    // One word of the page, in the box r; lineStart when it opens a line, spaceBefore when something parted it
    // from the word before on its line.
    const auto add = [&](QString text, const QRectF &r, bool lineStart, bool spaceBefore, double space) {
        _Word word;
        word.space = space;
        if (text.size() > kMaxImportedCell)
            text = cutImportedText(text, kMaxImportedCell);
        characters += text.size();
        word.text = std::move(text);
        word.left = r.left();
        word.right = r.right();
        word.em = std::max(r.height() / kBoxPerEm, 1e-6);
        word.lineStart = lineStart || out.isEmpty();
        if (word.lineStart) {
            endLine();
            lineFirst = out.size();
            lineHeight = -1;
        } else {
            // A line's words are mostly of one font: a space measured on one (a monospaced one) holds for the rest.
            const _Word &previous = out.last();
            word.space = std::max(word.space, previous.space);
            word.before = _gapBetween(word.left - previous.right, std::max(previous.em, word.em),
                                      std::max(previous.space, word.space), spaceBefore);
        }
        if (r.height() > lineHeight) {
            lineHeight = r.height();
            lineY = height - (r.bottom() - kDescentShare * r.height());
        }
        out.append(std::move(word));
    };
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Poppler::TextBox &box = *boxes[i];
        const bool lineStart = i == 0 || boxes[i - 1]->nextWord() != &box;
        const QString text = box.text();
        const double space = _spaceOf(box, text);
        if (std::none_of(text.begin(), text.end(), _breaksWord)) {
            if (!text.isEmpty())
                add(text, box.boundingBox(), lineStart, spaceAfterLast, space);
        } else {
            // The word's characters, each with its box (counted by code point, as Poppler counts them).
            QString piece;
            QRectF pieceBox;
            bool first = true, spaceBefore = spaceAfterLast;
            int character = 0;
            const auto flush = [&] {
                if (!piece.isEmpty())
                    add(piece, pieceBox, lineStart && first, spaceBefore, space);
                if (!piece.isEmpty())
                    first = false;
                piece.clear();
                pieceBox = QRectF();
            };
            for (qsizetype k = 0; k < text.size(); ++character) {
                const qsizetype length = text[k].isHighSurrogate() && k + 1 < text.size() ? 2 : 1;
                const QRectF charBox = box.charBoundingBox(character);
                if (length == 1 && _breaksWord(text[k])) {
                    flush();
                    spaceBefore = true;
                } else {
                    piece += QStringView(text).mid(k, length);
                    pieceBox = pieceBox.isNull() ? (charBox.isNull() ? box.boundingBox() : charBox)
                                                 : pieceBox.united(charBox.isNull() ? pieceBox : charBox);
                }
                k += length;
            }
            flush();
        }
        spaceAfterLast = box.hasSpaceAfter();
    }
    endLine();
    return characters;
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
// baseline is within 2 of its own), each row left to right; words that follow each other on a line of the page
// keep the gap they have there, others are a cell apart when the space between them is wide.
QString _textByPosition(const QList<_PageWords> &pages)
{
    _LineText out;
    for (const _PageWords &words : pages) {
        checkImportCancelled();
        QList<qsizetype> order(words.size());
        for (qsizetype i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            if (_less(words[b].y, words[a].y))
                return true;
            if (_less(words[a].y, words[b].y))
                return false;
            return _less(words[a].left, words[b].left);
        });
        QList<QList<qsizetype>> rows;
        for (qsizetype i : order) {
            if (!rows.isEmpty() && std::abs(words[i].y - words[rows.last().first()].y) <= kSameRowTolerance)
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
                    const bool follows = row[k] == row[k - 1] + 1 && !word.lineStart;
                    _Gap gap = follows ? word.before
                                       : _gapBetween(word.left - before.right, std::max(before.em, word.em),
                                                     std::max(before.space, word.space), false);
                    if (!follows && gap == _Gap::none)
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
        words.reserve(page.size());
        for (const _Word &word : page)
            words.append({word.text, word.left, word.right, word.y});
        out.append(std::move(words));
    }
    return out;
}

bool _hasPdfHeader(const QByteArray &bytes)
{
    return QByteArrayView(bytes).first(std::min(bytes.size(), kHeaderWindow)).contains("%PDF");
}

// True when the file's end is missing: no end-of-file mark after its last object, or no cross-reference
// offset before the mark that points inside the file. A file cut short loses these first.
bool _endIsMissing(const QByteArray &bytes)
{
    const qsizetype end = bytes.lastIndexOf("%%EOF");
    if (end < 0)
        return true;
    if (bytes.lastIndexOf("endobj") > end || bytes.lastIndexOf("endstream") > end)
        return true;
    const qsizetype startxref = bytes.lastIndexOf("startxref", end);
    if (startxref < 0)
        return true;
    qsizetype at = startxref + 9;
    while (at < end && (bytes[at] == ' ' || bytes[at] == '\r' || bytes[at] == '\n' || bytes[at] == '\t'))
        ++at;
    qint64 offset = 0;
    bool digits = false;
    for (; at < end && bytes[at] >= '0' && bytes[at] <= '9' && offset < bytes.size(); ++at) {
        offset = offset * 10 + (bytes[at] - '0');
        digits = true;
    }
    return !digits || offset >= bytes.size();
}

// The compressed streams of a file that are not pictures or font programs: their text is what Poppler reads
// at length, and a few hundred kilobytes of one can unpack to gigabytes. True when one of them unpacks to more
// than maxBytes; each is unpacked once, its output counted and dropped.
bool _streamPastCap(const QByteArray &bytes, qsizetype maxBytes)
{
    static const QByteArray skipped[] = {"/Image",  "/Length1",  "/Length2",      "/FontFile",
                                         "/Type1C", "/OpenType", "/CIDFontType0C"};
    QByteArray buffer;
    for (qsizetype at = bytes.indexOf("stream"); at >= 0; at = bytes.indexOf("stream", at + 6)) {
        if (at >= 3 && QByteArrayView(bytes).sliced(at - 3, 3) == "end")
            continue;
        const qsizetype object = bytes.lastIndexOf(" obj", at);
        const QByteArrayView dictionary =
            QByteArrayView(bytes).sliced(std::max(object, at - 4096), at - std::max(object, at - 4096));
        if (!dictionary.contains("/Fl") || std::any_of(std::begin(skipped), std::end(skipped),
                                                       [&](const QByteArray &key) { return dictionary.contains(key); }))
            continue;
        qsizetype start = at + 6;
        if (start < bytes.size() && bytes[start] == '\r')
            ++start;
        if (start < bytes.size() && bytes[start] == '\n')
            ++start;
        qsizetype end = bytes.indexOf("endstream", start);
        if (end < 0)
            end = bytes.size();
        if (buffer.isEmpty())
            buffer.resize(64 * 1024);
        z_stream zs{};
        if (inflateInit(&zs) != Z_OK)
            return false;
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData() + start));
        zs.avail_in = uInt(end - start);
        qsizetype total = 0;
        int result = Z_OK;
        while (result == Z_OK) {
            if (total % (1 << 20) < buffer.size())
                checkImportCancelled();
            zs.next_out = reinterpret_cast<Bytef *>(buffer.data());
            zs.avail_out = uInt(buffer.size());
            result = inflate(&zs, Z_NO_FLUSH);
            total += buffer.size() - qsizetype(zs.avail_out);
            if (total > maxBytes)
                break;
            if (result == Z_BUF_ERROR && zs.avail_out == 0)
                result = Z_OK;
        }
        inflateEnd(&zs);
        if (total > maxBytes)
            return true;
        at = end;
    }
    return false;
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
    if (bytes.size() > limits.maxFileBytes) {
        read.state = PdfFileState::tooLarge;
        return read;
    }
    checkImportCancelled();
    if (_streamPastCap(bytes, limits.maxStreamBytes)) {
        read.state = PdfFileState::tooLarge;
        return read;
    }
    const bool endMissing = _endIsMissing(bytes);
    _Messages messages;
    const _MessageScope scope(&messages);
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    if (!document) {
        read.state = endMissing ? PdfFileState::incomplete : PdfFileState::damaged;
        return read;
    }
    if (document->isLocked()) {
        read.state = PdfFileState::locked;
        return read;
    }
    read.decrypted = document->isEncrypted();
    const bool structureDamaged = messages.count > 0;

    read.pages = std::max(document->numPages(), 0);
    QList<_PageWords> pages;
    qsizetype characters = 0;
    for (int index = 0; index < read.pages; ++index) {
        if (index >= limits.maxPages) {
            read.stoppedBy = PdfLimit::pages;
            break;
        }
        if (characters > limits.maxCharacters) {
            read.stoppedBy = PdfLimit::characters;
            break;
        }
        checkImportCancelled();
        const int before = messages.count;
        _PageWords words;
        if (const std::unique_ptr<Poppler::Page> page = document->page(index))
            characters += _pageWords(*page, words);
        else
            ++read.damagedPages;
        if (messages.count > before)
            ++read.damagedPages;
        pages.append(std::move(words));
        read.pagesRead = index + 1;
    }
    if (views & _positionView || views & _plainView)
        read.byPosition = _tidy(_textByPosition(pages));
    if (views & _plainView)
        read.plain = read.byPosition;
    if (views & _wordsView)
        read.wordsByPage = _positionedWords(pages);

    if (endMissing)
        read.state = PdfFileState::incomplete;
    else if (structureDamaged || read.damagedPages > 0)
        read.state = PdfFileState::damaged;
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
