/*
 * Shows a PDF that arrives through a future, with a loading page, an error label and a PDF view
 * stacked on each other. On success load hands the bytes through m_buffer to m_document, which
 * m_view draws; on failure it drops the document and shows the reason. m_pdf decides the rest:
 * while it is empty, print and share do nothing and a new load brings up the loading page.
 */
#include "features/invoice/document_preview.h"

#include "core/platform/document_printer.h"
#include "core/platform/share_sheet.h"
#include "features/common/error_text.h"
#include "features/common/message_bar.h"
#include "features/common/spinner.h"

#include <QBuffer>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>

DocumentPreview::DocumentPreview(QWidget *parent)
    : QStackedWidget(parent), m_buffer(new QBuffer(this)), m_document(new QPdfDocument(this)),
      m_view(new QPdfView(this)), m_error(new QLabel(this))
{
    // Must be added first: load shows it as page 0, while the other two are selected by pointer.
    addWidget(makeLoadingPage(this));
    m_error->setObjectName(QStringLiteral("buildError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setProperty("role", "error");
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    addWidget(m_error);
    m_view->setObjectName(QStringLiteral("pdfView"));
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setBackgroundRole(QPalette::Mid);
    m_view->setDocument(m_document);
    addWidget(m_view);
    setFocusPolicy(Qt::StrongFocus);
}

void DocumentPreview::focusInEvent(QFocusEvent *event)
{
    QStackedWidget::focusInEvent(event);
    if (currentWidget() == m_view)
        m_view->setFocus();
}

// Closes m_document by hand because QObject deletes children in the order they were added, which
// takes m_buffer first.
DocumentPreview::~DocumentPreview()
{
    // The document reads from the buffer until it is closed.
    m_document->close();
}

void DocumentPreview::load(QFuture<QByteArray> pdf)
{
    // Each load gets a new number: after two quick calls the first result carries 1, finds
    // m_generation at 2 and is dropped, whichever finishes first.
    const quint64 generation = ++m_generation;
    if (m_pdf.isEmpty())
        setCurrentIndex(0);
    pdf.then(this,
             [this, generation](const QByteArray &bytes) {
                 if (generation != m_generation)
                     return;
                 // m_document lets go of the buffer first, and the buffer must be closed because
                 // QBuffer ignores setData while it is open.
                 m_document->close();
                 m_buffer->close();
                 m_pdf = bytes;
                 m_buffer->setData(m_pdf);
                 m_buffer->open(QIODevice::ReadOnly);
                 m_document->load(m_buffer);
                 m_error->clear();
                 // Read before the page changes, since the switch may move the focus; a focused
                 // button elsewhere is left alone.
                 const bool focused = hasFocus();
                 setCurrentWidget(m_view);
                 if (focused)
                     m_view->setFocus();
                 emit built();
             })
        .onFailed(this, [this, generation](const std::exception &error) {
            if (generation != m_generation)
                return;
            m_document->close();
            m_buffer->close();
            m_pdf.clear();
            m_error->setText(errorText(FailedAction::load, error));
            setCurrentWidget(m_error);
            emit failed();
        });
}

QString DocumentPreview::failure() const
{
    return m_error->text();
}

int DocumentPreview::pageCount() const
{
    return m_document->pageCount();
}

void DocumentPreview::print(DocumentPrinter &printer, const QString &jobName)
{
    if (m_pdf.isEmpty())
        return;
    try {
        // Only the printed outcome is announced; any other passes in silence.
        if (printer.printPdf(m_pdf, jobName) == DocumentPrinter::Outcome::printed)
            showMessage(this, QStringLiteral("Printing\u2026"), MessageBar::kShortMs);
    } catch (const std::exception &error) {
        showMessage(this, errorText(FailedAction::print, error));
    }
}

void DocumentPreview::share(ShareSheet &share, const QString &fileName)
{
    if (m_pdf.isEmpty())
        return;
    try {
        const ShareSheet::Result result = share.shareFile(m_pdf, fileName);
        if (result.completed && !result.savedPath.isEmpty())
            showMessage(this, QStringLiteral("Saved ") + result.savedPath, MessageBar::kShortMs);
    } catch (const std::exception &error) {
        showMessage(this, errorText(FailedAction::share, error));
    }
}
