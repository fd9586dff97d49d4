#include "core/import/pdf/pdf_text.h"

#include "core/import/import_cancel.h"
#include "core/import/import_text.h"
#include "core/import/pdf/pdf_reading.h"
#include "core/import/pdf/pdf_text_views.h"
#include "core/import/pdf/reading_child.h"
#include "core/import/pdf/reading_process.h"

#include <algorithm>
#include <optional>

namespace {

// How far from the start a PDF's "%PDF" may stand.
constexpr qsizetype kHeaderWindow = 1024;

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

// Which views a reading builds: the wrappers of one view spare the others' work.
enum _View
{
    _plainView = 1,
    _positionView = 2,
    _wordsView = 4,
    _allViews = 7,
};

// Builds the read from the reading process's frames: each page is turned into the views as it comes, and its
// words dropped unless the words are a view: the read keeps what its views hold, no more.
class _Reading : public PdfFrameSink
{
public:
    using OnPage = std::function<void(QList<PositionedWord> &&)>;
    _Reading(PdfTextRead &read, int views, OnPage onPage = {})
        : m_read(read), m_views(views), m_onPage(std::move(onPage))
    {
    }

    void opened(const PdfOpened &opened) override
    {
        m_opened = opened;
        m_read.decrypted = opened.decrypted;
        m_read.pages = opened.pages;
    }
    void page(bool damaged, QList<PositionedWord> &&words) override
    {
        m_read.damagedPages += damaged ? 1 : 0;
        ++m_read.pagesRead;
        if (m_onPage)
            m_onPage(std::move(words));
        else if (m_views & (_positionView | _plainView))
            m_text.addPage(words);
        if (m_views & _wordsView)
            m_read.wordsByPage.append(std::move(words));
    }
    void ended(const PdfEnded &ended) override
    {
        m_read.stoppedBy = ended.stoppedBy;
        m_read.textWithoutLetters = ended.textWithoutLetters;
        m_ended = true;
    }

    const std::optional<PdfOpened> &openedAs() const { return m_opened; }
    bool isEnded() const { return m_ended; }
    void finishViews()
    {
        if (m_views & (_positionView | _plainView))
            m_read.byPosition = m_text.take();
        if (m_views & _plainView)
            m_read.plain = m_read.byPosition;
    }

private:
    PdfTextRead &m_read;
    int m_views;
    OnPage m_onPage;
    PdfTextByPosition m_text;
    std::optional<PdfOpened> m_opened;
    bool m_ended = false;
};

// Runs the reading process on the file (or the read itself, where reads stay in this process).
ChildOutcome _runReader(const QByteArray &bytes, const PdfLimits &limits, _Reading &reading)
{
    const auto onFrame = [&](QByteArrayView frame) { takePdfFrame(frame, reading); };
    if (readsInThisProcess()) {
        ChildChannel channel(onFrame);
        sendPdfPages(bytes, limits, channel);
        return {ChildEnd::finished, {}};
    }
    ReadingJob job;
    job.processorSeconds = limits.openingSeconds(bytes.size());
    job.memoryBytes = limits.maxMemoryBytes;
    job.arguments = pdfReadArguments(limits);
    job.payload = bytes;
    return runReadingProcess(job, onFrame);
}

// What the file is when the reading process ended before it said what the file is.
void _sayUnopened(PdfTextRead &read, const ChildOutcome &outcome, bool endMissing)
{
    switch (outcome.end) {
    case ChildEnd::notStarted:
        read.state = PdfFileState::readerNotStarted;
        read.readerError = outcome.error;
        return;
    case ChildEnd::outOfMemory:
        read.state = PdfFileState::tooMuchMemory;
        return;
    case ChildEnd::stopped:
        read.state = PdfFileState::readerStopped;
        return;
    case ChildEnd::overBudget:
        // Its budget ran out while it opened the file (a repair of a damaged one).
        read.state = endMissing ? PdfFileState::incomplete : PdfFileState::tooMuchWork;
        return;
    case ChildEnd::finished:
    case ChildEnd::failed:
        // Poppler failed on it.
        read.state = endMissing ? PdfFileState::incomplete : PdfFileState::damaged;
        return;
    }
}

// Where a read that opened the file stopped before its end, when the reading process did not say.
void _sayUnended(PdfTextRead &read, ChildEnd end)
{
    switch (end) {
    case ChildEnd::overBudget:
        read.stoppedBy = PdfLimit::work;
        return;
    case ChildEnd::outOfMemory:
        read.stoppedBy = PdfLimit::memory;
        return;
    case ChildEnd::stopped:
        read.stoppedBy = PdfLimit::stopped;
        return;
    case ChildEnd::notStarted:
    case ChildEnd::finished:
    case ChildEnd::failed:
        // Poppler failed on the page after the last one read: that page is damaged, and the pages after it are
        // not read.
        ++read.damagedPages;
        return;
    }
}

PdfTextRead _read(const QByteArray &bytes, const PdfLimits &limits, int views, _Reading::OnPage onPage = {})
{
    PdfTextRead read;
    read.memoryLimit = limits.maxMemoryBytes;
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
    _Reading reading(read, views, std::move(onPage));
    const ChildOutcome outcome = _runReader(bytes, limits, reading);
    read.readerPeakMemory = outcome.peakResidentBytes;
    const std::optional<PdfOpened> &opened = reading.openedAs();
    if (!opened) {
        _sayUnopened(read, outcome, endMissing);
        return read;
    }
    switch (opened->opening) {
    case PdfOpening::failed:
        read.state = endMissing ? PdfFileState::incomplete : PdfFileState::damaged;
        return read;
    case PdfOpening::locked:
        read.state = PdfFileState::locked;
        return read;
    case PdfOpening::opened:
        break;
    }
    if (!reading.isEnded())
        _sayUnended(read, outcome.end);
    reading.finishViews();
    if (endMissing)
        read.state = PdfFileState::incomplete;
    else if (read.damagedPages > 0)
        read.state = PdfFileState::damaged;
    return read;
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

PdfTextRead readPdfText(const QByteArray &bytes, const PdfLimits &limits)
{
    return _read(bytes, limits, _allViews);
}

PdfTextRead readPdfPages(const QByteArray &bytes, const std::function<void(QList<PositionedWord> &&)> &onPage,
                         const PdfLimits &limits)
{
    return _read(bytes, limits, 0, onPage);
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
