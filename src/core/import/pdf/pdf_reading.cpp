#include "core/import/pdf/pdf_reading.h"

#include "core/import/pdf/pdf_page_words.h"
#include "core/import/pdf/reading_child.h"
#include "core/import/pdf/reading_frames.h"

#include <poppler-qt6.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum _FrameKind : quint8
{
    _openedFrame,
    _pageFrameKind,
    _endFrame,
};

void _sendOpened(ChildChannel &channel, const PdfOpened &opened)
{
    FrameWriter frame(_openedFrame);
    frame.put(opened.opening);
    frame.put(opened.decrypted);
    frame.put(qint32(opened.pages));
    channel.send(frame.bytes());
}

QByteArray _pageFrame(bool damaged, const QList<PositionedWord> &words)
{
    FrameWriter frame(_pageFrameKind);
    frame.put(damaged);
    frame.put(quint32(words.size()));
    for (const PositionedWord &word : words) {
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
    return frame.bytes();
}

QList<PositionedWord> _takePage(FrameReader &frame)
{
    const quint32 count = frame.get<quint32>();
    QList<PositionedWord> words;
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
    return words;
}

// One page read: its frame, and what it held.
struct _PageRead
{
    QByteArray frame;
    qsizetype characters = 0;
    qsizetype glyphsWithoutLetters = 0;
};

_PageRead _readPage(Poppler::Document &document, int index, const PopplerMessageScope &messages)
{
    const int damagingBefore = messages.damaging();
    _PageRead read;
    QList<PositionedWord> words;
    bool damaged = false;
    if (const std::unique_ptr<Poppler::Page> page = document.page(index)) {
        const PageWordsRead counts = readPageWords(*page, words);
        read.characters = counts.characters;
        read.glyphsWithoutLetters = counts.glyphsWithoutLetters;
    } else {
        damaged = true;
    }
    if (messages.damaging() > damagingBefore)
        damaged = true;
    read.frame = _pageFrame(damaged, words);
    return read;
}

// A long document is read by parts at once, each a process forked from this one (which holds the document open):
// part k reads pages k, k + parts, k + 2 parts..., so that the pages come nearly in their order and this process
// passes them on in it. At most one part for each processor the process may run on, kMaxParts in all, and only
// where each part has kPagesEach pages or more.
constexpr int kMaxParts = 4;
constexpr int kPagesEach = 12;

int _partsFor(int pages)
{
    cpu_set_t processors;
    CPU_ZERO(&processors);
    const int count = ::sched_getaffinity(0, sizeof processors, &processors) == 0 ? CPU_COUNT(&processors) : 1;
    return std::clamp(std::min(count, pages / kPagesEach), 1, kMaxParts);
}

// The document's pages, read here one after another or by parts (share).
class _Pages
{
public:
    _Pages(Poppler::Document &document, const PopplerMessageScope &messages)
        : m_document(document), m_messages(messages)
    {
    }
    ~_Pages() { stop(); }
    _Pages(const _Pages &) = delete;
    _Pages &operator=(const _Pages &) = delete;

    // Forks the parts, each held to `budget(part)` seconds of processor time and its share of the memory left.
    template <class Budget> void share(int parts, int last, const Budget &budget);
    // The page's read. A part that ended before its page ends this process the way the part ended, so that the
    // program hears of it as of one reading process.
    _PageRead page(int index);
    // Ends the parts still reading.
    void stop();

private:
    struct _Part
    {
        pid_t pid = -1;
        int frames = -1;
    };
    [[noreturn]] void readPart(int part, int parts, int last, double seconds, qint64 memory, int frames);
    [[noreturn]] void endAs(_Part &part);

    Poppler::Document &m_document;
    const PopplerMessageScope &m_messages;
    std::vector<_Part> m_parts;
};

template <class Budget> void _Pages::share(int parts, int last, const Budget &budget)
{
    const qint64 memory = processMemoryLeft() / parts;
    for (int part = 0; part < parts; ++part) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            break;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ends[0]);
            readPart(part, parts, last, budget(part), memory, ends[1]);
        }
        ::close(ends[1]);
        if (pid < 0) {
            ::close(ends[0]);
            break;
        }
        m_parts.push_back({pid, ends[0]});
    }
    if (int(m_parts.size()) < parts)
        stop(); // no part, or not all: the pages are read here
}

void _Pages::readPart(int part, int parts, int last, double seconds, qint64 memory, int frames)
{
    for (const _Part &other : m_parts)
        ::close(other.frames);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    setProcessorBudget(seconds);
    setProcessMemoryCeiling(memory);
    for (int index = part; index < last; index += parts) {
        const _PageRead read = _readPage(m_document, index, m_messages);
        const qint64 counts[2] = {read.characters, read.glyphsWithoutLetters};
        const quint32 length = quint32(read.frame.size());
        if (!writeAllBytes(frames, reinterpret_cast<const char *>(counts), sizeof counts) ||
            !writeAllBytes(frames, reinterpret_cast<const char *>(&length), sizeof length) ||
            !writeAllBytes(frames, read.frame.constData(), length))
            ::_exit(readingNoRequest);
    }
    ::_exit(readingDone);
}

_PageRead _Pages::page(int index)
{
    if (m_parts.empty())
        return _readPage(m_document, index, m_messages);
    _Part &part = m_parts[size_t(index) % m_parts.size()];
    _PageRead read;
    qint64 counts[2] = {};
    quint32 length = 0;
    if (!readAllBytes(part.frames, reinterpret_cast<char *>(counts), sizeof counts) ||
        !readAllBytes(part.frames, reinterpret_cast<char *>(&length), sizeof length))
        endAs(part);
    read.frame.resize(length);
    if (!readAllBytes(part.frames, read.frame.data(), length))
        endAs(part);
    read.characters = counts[0];
    read.glyphsWithoutLetters = counts[1];
    return read;
}

void _Pages::endAs(_Part &part)
{
    int status = 0;
    while (::waitpid(part.pid, &status, 0) < 0 && errno == EINTR) {
    }
    part.pid = -1;
    stop();
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        std::signal(signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(signal);
    }
    ::_exit(WIFEXITED(status) && WEXITSTATUS(status) != readingDone ? WEXITSTATUS(status) : readingFailed);
}

void _Pages::stop()
{
    for (_Part &part : m_parts) {
        if (part.pid > 0) {
            ::kill(part.pid, SIGKILL);
            while (::waitpid(part.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        ::close(part.frames);
    }
    m_parts.clear();
}

} // namespace

void sendPdfPages(const QByteArray &bytes, const PdfLimits &limits, ChildChannel &channel)
{
    PopplerMessageScope messages;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    if (!document) {
        _sendOpened(channel, {PdfOpening::failed});
        return;
    }
    if (document->isLocked()) {
        _sendOpened(channel, {PdfOpening::locked});
        return;
    }
    // What Poppler met while it opened the file it has read past (a cross-reference it rebuilt, say): what it
    // could not read shows as pages missing or damaged. From here on its messages come with their kind.
    PopplerMessageScope::takeKinds();
    const int pages = std::max(document->numPages(), 0);
    _sendOpened(channel, {PdfOpening::opened, document->isEncrypted(), pages});
    const int last = std::min(pages, limits.maxPages);
    const double opening = limits.openingSeconds(bytes.size());
    channel.allowProcessorSeconds(opening + limits.workSecondsPerPage * last);

    _Pages source(*document, messages);
    const int parts = channel.inThisProcess() ? 1 : _partsFor(last);
    if (parts > 1)
        source.share(parts, last, [&](int part) {
            return opening + limits.workSecondsPerPage * ((last - part + parts - 1) / parts);
        });
    qsizetype characters = 0, glyphsWithoutLetters = 0;
    PdfEnded end;
    for (int index = 0; index < last; ++index) {
        if (characters > limits.maxCharacters) {
            end.stoppedBy = PdfLimit::characters;
            break;
        }
        const _PageRead page = source.page(index);
        characters += page.characters;
        glyphsWithoutLetters += page.glyphsWithoutLetters;
        channel.send(page.frame);
    }
    if (end.stoppedBy == PdfLimit::none && last < pages)
        end.stoppedBy = PdfLimit::pages;
    source.stop();
    // Glyphs drawn and not one letter among them, in a file with no picture: the fonts carry no map to Unicode,
    // which is not a scan. (A picture's stream is never inside an object stream: its dictionary stands in the
    // file as written.)
    end.textWithoutLetters = characters == 0 && glyphsWithoutLetters > 0 && end.stoppedBy == PdfLimit::none &&
                             !bytes.contains("/Subtype /Image") && !bytes.contains("/Subtype/Image");
    FrameWriter frame(_endFrame);
    frame.put(end.stoppedBy);
    frame.put(end.textWithoutLetters);
    channel.send(frame.bytes());
}

void preparePdfReading()
{
    PopplerMessageScope messages;
    static const std::unique_ptr<Poppler::Document> prepared = Poppler::Document::loadFromData(
        QByteArrayLiteral("%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages "
                          "/Kids [] /Count 0 >>\nendobj\nxref\n0 3\n0000000000 65535 f \n0000000009 00000 n \n"
                          "0000000058 00000 n \ntrailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n110\n%%EOF\n"));
}

void takePdfFrame(QByteArrayView bytes, PdfFrameSink &sink)
{
    if (bytes.isEmpty())
        return;
    FrameReader frame(bytes.sliced(1));
    switch (_FrameKind(bytes[0])) {
    case _openedFrame: {
        PdfOpened opened;
        opened.opening = frame.get<PdfOpening>();
        opened.decrypted = frame.get<bool>();
        opened.pages = frame.get<qint32>();
        sink.opened(opened);
        break;
    }
    case _pageFrameKind: {
        const bool damaged = frame.get<bool>();
        sink.page(damaged, _takePage(frame));
        break;
    }
    case _endFrame: {
        PdfEnded ended;
        ended.stoppedBy = frame.get<PdfLimit>();
        ended.textWithoutLetters = frame.get<bool>();
        sink.ended(ended);
        break;
    }
    }
}

QByteArray pdfReadArguments(const PdfLimits &limits)
{
    FrameWriter arguments;
    arguments.put(qint32(limits.maxPages));
    arguments.put(qint64(limits.maxCharacters));
    arguments.put(limits.workSeconds);
    arguments.put(limits.workSecondsPerMegabyte);
    arguments.put(limits.workSecondsPerPage);
    return arguments.bytes();
}

PdfLimits pdfLimitsFromArguments(QByteArrayView bytes)
{
    FrameReader arguments(bytes);
    PdfLimits limits;
    limits.maxPages = arguments.get<qint32>();
    limits.maxCharacters = qsizetype(arguments.get<qint64>());
    limits.workSeconds = arguments.get<double>();
    limits.workSecondsPerMegabyte = arguments.get<double>();
    limits.workSecondsPerPage = arguments.get<double>();
    return limits;
}
