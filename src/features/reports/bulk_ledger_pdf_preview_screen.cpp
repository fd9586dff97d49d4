/*
 * Shows the finished ledger book on the shared preview page: the base class sets up preview(), and
 * the constructor body then names it and loads the bytes.
 */
#include "features/reports/bulk_ledger_pdf_preview_screen.h"

BulkLedgerPdfPreviewScreen::BulkLedgerPdfPreviewScreen(const QByteArray &bytes, DocumentPrinter &printer,
                                                       ShareSheet &share, std::function<void()> close, QWidget *parent)
    : PdfPreviewPage(
          {QStringLiteral("Full ledger book"), QStringLiteral("the book"), printer, share, std::move(close), true},
          parent)
{
    setObjectName(QStringLiteral("bulkLedgerPdfPreviewScreen"));
    preview()->setObjectName(QStringLiteral("bookPreview"));
    preview()->show(bytes);
}
