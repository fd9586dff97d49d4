#pragma once

#include "features/common/pdf_preview_page.h"

// "Full ledger book": the finished book with print and share; the copy is offered as "full_ledger_book.pdf".
class BulkLedgerPdfPreviewScreen : public PdfPreviewPage
{
    Q_OBJECT
public:
    BulkLedgerPdfPreviewScreen(const QByteArray &bytes, DocumentPrinter &printer, ShareSheet &share,
                               std::function<void()> close = {}, QWidget *parent = nullptr);

    static QString bookFileName() { return QStringLiteral("full_ledger_book.pdf"); }
    QString fileName() const override { return bookFileName(); }
};
