// varnelo-pdf-reader: reads PDFs for the program, which starts it once and sends it each file to read; each read
// runs in a process of its own forked from this program's one thread (core/import/pdf/reading_child.h).
#include "core/import/pdf/pdf_reading.h"
#include "core/import/pdf/reading_child.h"

int main()
{
    serveReadingOrders(&preparePdfReading, [](const ChildRequest &request, ChildChannel &channel) {
        sendPdfPages(request.payload, pdfLimitsFromArguments(request.arguments), channel);
    });
}
