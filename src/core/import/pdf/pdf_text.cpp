#include "core/import/pdf/pdf_text.h"

#include "core/import/import_cancel.h"
#include "core/import/import_limits.h"
#include "core/import/import_text.h"
#include "core/import/pdf/pdf_streams.h"
#include "core/import/pdf/reading_process.h"

#include <poppler-qt6.h>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// How far from the start a PDF's "%PDF" may stand.
constexpr qsizetype kHeaderWindow = 1024;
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
// Of the messages Poppler gives while reading, the first few are kept to tell what went wrong.
constexpr int kKeptMessages = 16;

using _PageWords = QList<PositionedWord>;

// Poppler's messages go to one function for the whole program; each read on each thread collects its own.
struct _Messages
{
    int count = 0;
    int damaging = 0; // of them, those that tell of a part Poppler could not read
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
__attribute__((visibility("default"))) void setErrorCallback(void (*callback)(ErrorCategory category, long long position,
                                                                              const char *message));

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
    if (!t_messages)
        return;
    ++t_messages->count;
    if (_tellsOfDamage(category, message))
        ++t_messages->damaging;
    if (t_messages->kept.size() < kKeptMessages)
        t_messages->kept.append(QString::fromLatin1(message ? message : ""));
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

// A page's words in Poppler's reading order, each with its characters' edges, the words of each of Poppler's lines
// given one baseline: the one its first tallest word tells. A word's box tells its baseline only as well as its
// font's descent is guessed (kDescentShare), and a glyph the page's font lacks may be drawn from a fallback font
// whose box stands far taller and deeper (a "₹" beside a figure in Arial): a box more than kFallbackBoxShare of
// the height most of the line's characters have is such a font's, and tells no baseline. A word of Poppler's that
// holds white space (a no-break space, a tab a font maps its code to) is parted there by its characters' boxes, so
// that no word holds a space. A line's words are mostly of one font: a space measured on one (a monospaced one)
// holds for the words after it, and one measured on a typewriter's word for the whole line; the gaps between its
// words are told once the line is whole. Returns the characters the page's words hold.
qsizetype _pageWords(const Poppler::Page &page, _PageWords &out)
{
    const std::vector<std::unique_ptr<Poppler::TextBox>> boxes = page.textList(Poppler::Page::Rotate0);
    const double height = page.pageSizeF().height();
    qsizetype characters = 0;
    out.reserve(qsizetype(boxes.size()));
    qsizetype lineFirst = 0;
    // The line's words' box heights and baselines as their boxes tell them, with their characters, and whether
    // something parted each from the word before it.
    struct Guess
    {
        double height;
        double y;
        qsizetype characters;
        bool spaceBefore;
        float typewriterSpace; // the word's space when its font is a typewriter's for certain, else 0
    };
    std::vector<Guess> guesses;
    bool spaceAfterLast = false;
    const auto endLine = [&] {
        if (guesses.empty())
            return;
        const auto sameHeight = [](double a, double b) { return std::abs(a - b) <= 0.01; };
        // The height most of the line's characters have: its text's.
        const Guess *text = nullptr;
        qsizetype most = -1;
        for (const Guess &guess : guesses) {
            qsizetype count = 0;
            for (const Guess &other : guesses)
                count += sameHeight(other.height, guess.height) ? other.characters : 0;
            if (count > most || (count == most && guess.height > text->height + 0.01)) {
                most = count;
                text = &guess;
            }
        }
        // The first of the tallest words whose box is no fallback's.
        const Guess *chosen = text;
        for (const Guess &guess : guesses) {
            if (guess.height > chosen->height + 0.01 && guess.height <= kFallbackBoxShare * text->height)
                chosen = &guess;
        }
        float typewriter = 0;
        for (const Guess &guess : guesses)
            typewriter = std::max(typewriter, guess.typewriterSpace);
        for (qsizetype k = lineFirst; k < out.size(); ++k) {
            PositionedWord &word = out[k];
            word.y = chosen->y;
            word.space = std::max({word.space, typewriter, k > lineFirst ? out[k - 1].space : 0.0f});
            if (k > lineFirst)
                word.gap =
                    wordGapOf(word.left - out[k - 1].right, std::max(out[k - 1].em, word.em),
                              std::max(out[k - 1].space, word.space), guesses[size_t(k - lineFirst)].spaceBefore);
        }
        guesses.clear();
    };
    // One word of the page, in the box r, with its characters' right edges; lineStart when it opens a line,
    // spaceBefore when something parted it from the word before on its line.
    const auto add = [&](QString text, QList<float> edges, const QRectF &r, bool lineStart, bool spaceBefore,
                         double space, bool typewriter) {
        PositionedWord word;
        word.space = float(space);
        _withoutLigatures(text, edges, float(r.left()));
        if (text.size() > kMaxImportedCell) {
            text = cutImportedText(text, kMaxImportedCell);
            edges.clear();
        }
        if (edges.size() != text.size() || !_mayRunTogether(text))
            edges.clear();
        characters += text.size();
        word.left = r.left();
        word.right = r.right();
        word.em = float(std::max(r.height() / kBoxPerEm, 1e-6));
        word.lineStart = lineStart || out.isEmpty();
        if (word.lineStart) {
            endLine();
            lineFirst = out.size();
        }
        guesses.push_back({r.height(), height - (r.bottom() - kDescentShare * r.height()), text.size(), spaceBefore,
                           typewriter ? float(space) : 0.0f});
        word.text = std::move(text);
        word.edges = std::move(edges);
        out.append(std::move(word));
    };
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Poppler::TextBox &box = *boxes[i];
        const bool lineStart = i == 0 || boxes[i - 1]->nextWord() != &box;
        const QString text = box.text();
        bool typewriter = false;
        const double space = _spaceOf(box, text, typewriter);
        // The word's characters, each with its box (counted by code point, as Poppler counts them), parted where
        // one is white space.
        QString piece;
        QList<float> pieceEdges;
        QRectF pieceBox;
        bool first = true, spaceBefore = spaceAfterLast;
        int character = 0;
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
        for (qsizetype k = 0; k < text.size(); ++character) {
            const qsizetype length = text[k].isHighSurrogate() && k + 1 < text.size() ? 2 : 1;
            const QRectF charBox = box.charBoundingBox(character);
            if (length == 1 && _breaksWord(text[k])) {
                flush();
                spaceBefore = true;
            } else {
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
        spaceAfterLast = box.hasSpaceAfter();
    }
    endLine();
    return characters;
}

QString _separator(WordGap gap)
{
    switch (gap) {
    case WordGap::none:
        return {};
    case WordGap::word:
        return QStringLiteral(" ");
    case WordGap::cell:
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

// The reading by position of one page, added to the text: its rows of print (page_rows.h) top first, each left to
// right, its words a space apart and its cells two.
void _appendByPosition(_LineText &out, const _PageWords &words)
{
    for (const PageRow &row : pageRows(words)) {
        for (qsizetype k = 0; k < row.words.size(); ++k) {
            if (k > 0)
                out.append(_separator(row.gaps[k]));
            out.append(words[row.words[k]].text);
        }
        out.breakLine();
    }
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

// What the reading process sends: a frame of what the file is once it is opened, one for each page read, one
// when it stops. Numbers as the machine holds them (the two processes are one program).
enum _FrameKind : quint8
{
    _openedFrame,
    _pageFrame,
    _endFrame,
};

// How the reading process found the file before reading its pages.
enum class _Opening : quint8
{
    opened,
    tooLarge, // a stream of it unpacks past the limit
    failed,   // Poppler could not open it
    locked,
};

class _FrameWriter
{
public:
    explicit _FrameWriter(_FrameKind kind) { m_bytes.append(char(kind)); }
    template <class T> void put(T value) { m_bytes.append(reinterpret_cast<const char *>(&value), sizeof value); }
    void put(const QString &text)
    {
        put(quint32(text.size()));
        m_bytes.append(reinterpret_cast<const char *>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
    }
    void put(const QList<float> &values)
    {
        put(quint32(values.size()));
        m_bytes.append(reinterpret_cast<const char *>(values.constData()), values.size() * qsizetype(sizeof(float)));
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

class _FrameReader
{
public:
    explicit _FrameReader(QByteArrayView bytes) : m_bytes(bytes) {}
    template <class T> T get()
    {
        T value{};
        if (m_at + qsizetype(sizeof value) <= m_bytes.size())
            std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
        m_at += sizeof value;
        return value;
    }
    QString text()
    {
        const qsizetype size = get<quint32>();
        const qsizetype bytes = size * qsizetype(sizeof(QChar));
        if (m_at + bytes > m_bytes.size()) {
            m_at = m_bytes.size();
            return {};
        }
        QString out(reinterpret_cast<const QChar *>(m_bytes.data() + m_at), size);
        m_at += bytes;
        return out;
    }
    QList<float> values()
    {
        const qsizetype size = get<quint32>();
        const qsizetype bytes = size * qsizetype(sizeof(float));
        if (m_at + bytes > m_bytes.size()) {
            m_at = m_bytes.size();
            return {};
        }
        QList<float> out(size);
        if (bytes > 0) // an empty list has no storage to copy to
            std::memcpy(out.data(), m_bytes.data() + m_at, bytes);
        m_at += bytes;
        return out;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

// The reading process: opens the file, sends what it is, then each page's words, then where it stopped.
void _readInChild(const QByteArray &bytes, const PdfLimits &limits, ChildChannel &channel)
{
    const double megabytes = double(bytes.size()) / (1024 * 1024);
    const auto opened = [&](_Opening opening, qsizetype unpacked = 0) {
        _FrameWriter frame(_openedFrame);
        frame.put(opening);
        frame.put(qint64(unpacked));
        return frame;
    };
    if (const qsizetype unpacked = streamUnpackedPastLimit(bytes, limits.maxStreamBytes)) {
        channel.send(opened(_Opening::tooLarge, unpacked).bytes());
        return;
    }
    _Messages messages;
    const _MessageScope scope(&messages);
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    if (!document) {
        channel.send(opened(_Opening::failed).bytes());
        return;
    }
    if (document->isLocked()) {
        channel.send(opened(_Opening::locked).bytes());
        return;
    }
    // What Poppler met while it opened the file it has read past (a cross-reference it rebuilt, say): what it
    // could not read shows as pages missing or damaged. From here on its messages come with their kind. (This
    // process reads one file and ends: the function stays Poppler's until then.)
    setErrorCallback(&_collectCategorised);
    const int pages = std::max(document->numPages(), 0);
    {
        _FrameWriter frame = opened(_Opening::opened);
        frame.put(document->isEncrypted());
        frame.put(qint32(pages));
        frame.put(false);
        channel.send(frame.bytes());
    }
    channel.allowProcessorSeconds(limits.workSeconds + limits.workSecondsPerMegabyte * megabytes +
                                  limits.workSecondsPerPage * std::min(pages, limits.maxPages));
    qsizetype characters = 0;
    PdfLimit stoppedBy = PdfLimit::none;
    for (int index = 0; index < pages; ++index) {
        if (index >= limits.maxPages) {
            stoppedBy = PdfLimit::pages;
            break;
        }
        if (characters > limits.maxCharacters) {
            stoppedBy = PdfLimit::characters;
            break;
        }
        const int damagingBefore = messages.damaging;
        _PageWords words;
        bool damaged = false;
        if (const std::unique_ptr<Poppler::Page> page = document->page(index))
            characters += _pageWords(*page, words);
        else
            damaged = true;
        if (messages.damaging > damagingBefore)
            damaged = true;
        _FrameWriter frame(_pageFrame);
        frame.put(damaged);
        frame.put(quint32(words.size()));
        for (const PositionedWord &word : std::as_const(words)) {
            frame.put(word.text);
            frame.put(word.left);
            frame.put(word.right);
            frame.put(word.y);
            frame.put(word.em);
            frame.put(word.space);
            frame.put(word.gap);
            frame.put(word.lineStart);
            frame.put(word.edges.values());
        }
        channel.send(frame.bytes());
    }
    _FrameWriter end(_endFrame);
    end.put(stoppedBy);
    // No character at all from pages whose content shows text, in a file with no picture: the glyphs carry no
    // letters (a font without its map to Unicode), which is not a scan. (A picture's stream is never inside an
    // object stream: its dictionary stands in the file as written.)
    const bool pictures = bytes.contains("/Subtype /Image") || bytes.contains("/Subtype/Image");
    end.put(characters == 0 && stoppedBy == PdfLimit::none && !pictures &&
            drawsText(bytes, limits.maxStreamBytes));
    channel.send(end.bytes());
}

_PageWords _readPage(_FrameReader &frame, PdfTextRead &read)
{
    if (frame.get<bool>())
        ++read.damagedPages;
    const quint32 count = frame.get<quint32>();
    _PageWords words;
    words.reserve(std::min<qsizetype>(count, 1 << 20));
    for (quint32 k = 0; k < count; ++k) {
        PositionedWord word;
        word.text = frame.text();
        word.left = frame.get<double>();
        word.right = frame.get<double>();
        word.y = frame.get<double>();
        word.em = frame.get<float>();
        word.space = frame.get<float>();
        word.gap = frame.get<WordGap>();
        word.lineStart = frame.get<bool>();
        word.edges = frame.values();
        words.append(std::move(word));
    }
    ++read.pagesRead;
    return words;
}

// Poppler's settings and tables, made once in the program and kept by a document that stays open, so that each
// reading process starts with them (a fork's copy) instead of making them again. Made before the first fork, on
// the thread of the first read, while no other thread uses Poppler.
void _preparePoppler()
{
    static const std::unique_ptr<Poppler::Document> prepared = Poppler::Document::loadFromData(
        QByteArrayLiteral("%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages "
                          "/Kids [] /Count 0 >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n"));
}

PdfTextRead _read(const QByteArray &bytes, const PdfLimits &limits, int views)
{
    PdfTextRead read;
    if (bytes.isEmpty()) {
        read.state = PdfFileState::empty;
        return read;
    }
    // A "%PDF" and no object after it (text of another kind, a base-85 dump) is no PDF either.
    if (!_hasPdfHeader(bytes) || !bytes.contains("obj")) {
        read.state = PdfFileState::notPdf;
        return read;
    }
    if (bytes.size() > limits.maxFileBytes) {
        read.state = PdfFileState::tooLarge;
        read.tooLargeBytes = bytes.size();
        read.tooLargeLimit = limits.maxFileBytes;
        return read;
    }
    checkImportCancelled();
    const bool endMissing = _endIsMissing(bytes);

    std::optional<_Opening> opening;
    bool structureDamaged = false;
    bool ended = false;
    _LineText text;
    ChildLimits childLimits;
    childLimits.processorSeconds =
        limits.workSeconds + limits.workSecondsPerMegabyte * double(bytes.size()) / (1024 * 1024);
    childLimits.memoryBytes = limits.maxMemoryBytes;
    _preparePoppler();
    const ChildEnd end = runInChildProcess(
        childLimits, [&](ChildChannel &channel) { _readInChild(bytes, limits, channel); },
        [&](QByteArrayView bytesOfFrame) {
            if (bytesOfFrame.isEmpty())
                return;
            _FrameReader frame(bytesOfFrame.sliced(1));
            switch (_FrameKind(bytesOfFrame[0])) {
            case _openedFrame:
                opening = frame.get<_Opening>();
                read.tooLargeBytes = qsizetype(frame.get<qint64>());
                if (opening == _Opening::opened) {
                    read.tooLargeBytes = 0;
                    read.decrypted = frame.get<bool>();
                    read.pages = frame.get<qint32>();
                    structureDamaged = frame.get<bool>();
                }
                break;
            case _pageFrame:
            {
                // Each page is turned into the views as it comes, and its words of the reading dropped: the
                // read keeps what its views hold, no more.
                _PageWords words = _readPage(frame, read);
                if (views & (_positionView | _plainView))
                    _appendByPosition(text, words);
                if (views & _wordsView)
                    read.wordsByPage.append(std::move(words));
            }
                break;
            case _endFrame:
                read.stoppedBy = frame.get<PdfLimit>();
                read.textWithoutLetters = frame.get<bool>();
                ended = true;
                break;
            }
        });

    if (!opening) {
        // The process stopped before it knew what the file is: its budget ran out while it opened the file (a
        // repair of a damaged one), or Poppler failed on it.
        read.state = endMissing                        ? PdfFileState::incomplete
                     : end == ChildEnd::overBudget ? PdfFileState::tooMuchWork
                                                       : PdfFileState::damaged;
        return read;
    }
    switch (*opening) {
    case _Opening::tooLarge:
        read.state = PdfFileState::tooLarge;
        read.tooLargePart = true;
        read.tooLargeLimit = limits.maxStreamBytes;
        return read;
    case _Opening::failed:
        read.state = endMissing ? PdfFileState::incomplete : PdfFileState::damaged;
        return read;
    case _Opening::locked:
        read.state = PdfFileState::locked;
        return read;
    case _Opening::opened:
        break;
    }
    if (!ended) {
        if (end == ChildEnd::overBudget) {
            read.stoppedBy = PdfLimit::work;
        } else {
            // Poppler failed on the page after the last one read: that page is damaged, and the pages after it
            // are not read.
            ++read.damagedPages;
        }
    }

    if (views & _positionView || views & _plainView)
        read.byPosition = _tidy(text.take());
    if (views & _plainView)
        read.plain = read.byPosition;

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
