/*
 * Hands a finished PDF to the shared preview page, together with its title, printer, share sheet
 * and close action, and keeps the title and file name for the accessors.
 */
#include "features/reports/statement_pdf_preview_screen.h"

StatementPdfPreviewScreen::StatementPdfPreviewScreen(const QString &title, const QByteArray &bytes, QString fileName,
                                                     DocumentPrinter &printer, ShareSheet &share,
                                                     std::function<void()> close, QWidget *parent)
    : PdfPreviewPage({title, QStringLiteral("the statement"), printer, share, std::move(close), true}, parent),
      m_title(title), m_fileName(std::move(fileName))
{
    setObjectName(QStringLiteral("statementPdfPreviewScreen"));
    preview()->setObjectName(QStringLiteral("statementPreview"));
    preview()->show(bytes);
}
