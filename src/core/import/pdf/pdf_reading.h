#pragma once

#include "core/import/pdf/pdf_text.h"

#include <QByteArray>
#include <QByteArrayView>

class ChildChannel;

// The read of a PDF in the reading process, and the frames it sends the program: one when the file is opened (what
// it is), one for each page read (its words), one when it stops (where, and why).

// How the reading process found the file before reading its pages.
enum class PdfOpening : quint8
{
    opened,
    failed, // Poppler could not open it
    locked,
};

struct PdfOpened
{
    PdfOpening opening = PdfOpening::failed;
    bool decrypted = false;
    int pages = 0;
};

struct PdfEnded
{
    PdfLimit stoppedBy = PdfLimit::none;
    bool textWithoutLetters = false;
};

// Takes the frames of one read in the program.
class PdfFrameSink
{
public:
    virtual ~PdfFrameSink() = default;
    virtual void opened(const PdfOpened &opened) = 0;
    virtual void page(bool damaged, QList<PositionedWord> &&words) = 0;
    virtual void ended(const PdfEnded &ended) = 0;
};

// The reading process's work: opens the file, sends what it is, then each page's words, then where it stopped,
// within the limits (the processor budget raised to the limits' work for the file's size and pages).
void sendPdfPages(const QByteArray &bytes, const PdfLimits &limits, ChildChannel &channel);

// Makes Poppler's settings and tables once, in the reading program before it forks its first reading process,
// so that each starts with them.
void preparePdfReading();

// Hands one frame of sendPdfPages to the sink.
void takePdfFrame(QByteArrayView frame, PdfFrameSink &sink);

// The limits as the reading process's arguments, and back.
QByteArray pdfReadArguments(const PdfLimits &limits);
PdfLimits pdfLimitsFromArguments(QByteArrayView arguments);
