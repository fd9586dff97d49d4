#include "core/import/pdf/pdf_reading.h"

#include "core/import/pdf/pdf_page_words.h"
#include "core/import/pdf/reading_child.h"
#include "core/import/pdf/reading_frames.h"

#include <poppler-qt6.h>

#include <algorithm>

namespace {

enum _FrameKind : quint8
{
    _openedFrame,
    _pageFrame,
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

void _sendPage(ChildChannel &channel, bool damaged, const QList<PositionedWord> &words)
{
    FrameWriter frame(_pageFrame);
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
    channel.send(frame.bytes());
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
    const double megabytes = double(bytes.size()) / (1024 * 1024);
    channel.allowProcessorSeconds(limits.workSeconds + limits.workSecondsPerMegabyte * megabytes +
                                  limits.workSecondsPerPage * std::min(pages, limits.maxPages));
    qsizetype characters = 0, glyphsWithoutLetters = 0;
    PdfEnded end;
    QList<PositionedWord> words;
    for (int index = 0; index < pages; ++index) {
        if (index >= limits.maxPages) {
            end.stoppedBy = PdfLimit::pages;
            break;
        }
        if (characters > limits.maxCharacters) {
            end.stoppedBy = PdfLimit::characters;
            break;
        }
        const int damagingBefore = messages.damaging();
        bool damaged = false;
        words.clear();
        if (const std::unique_ptr<Poppler::Page> page = document->page(index)) {
            const PageWordsRead read = readPageWords(*page, words);
            characters += read.characters;
            glyphsWithoutLetters += read.glyphsWithoutLetters;
        } else {
            damaged = true;
        }
        if (messages.damaging() > damagingBefore)
            damaged = true;
        _sendPage(channel, damaged, words);
    }
    // Glyphs drawn and not one letter among them, in a file with no picture: the fonts carry no map to Unicode,
    // which is not a scan. (A picture's stream is never inside an object stream: its dictionary stands in the
    // file as written.)
    const bool pictures = bytes.contains("/Subtype /Image") || bytes.contains("/Subtype/Image");
    end.textWithoutLetters =
        characters == 0 && glyphsWithoutLetters > 0 && end.stoppedBy == PdfLimit::none && !pictures;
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
    case _pageFrame: {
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
