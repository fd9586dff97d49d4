/*
 * Shows a PDF with zoom, printing and sharing, and wraps it in a page with buttons and shortcuts.
 * DocumentPreview is a stack of a loading page, a failure page and the PDF view. A build given to
 * load() ends in show() or fail(), which switch the stack and emit built or failed; PdfPreviewPage
 * turns its buttons on and off by these signals. The bytes in m_pdf are the shared state: while
 * they are empty, zoom steps, print and share do nothing. The document reads through m_buffer, so
 * it is closed before the buffer is closed or refilled.
 */
#include "features/common/pdf_preview_page.h"

#include "core/platform/document_printer.h"
#include "core/platform/share_sheet.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Zooming out multiplies by 1 / 1.25 = 0.8, so a step in and a step out cancel, unless a limit
// below cut one of them short.
constexpr double kZoomStep = 1.25;
constexpr double kLeastZoom = 0.25;
constexpr double kMostZoom = 4.0;

} // namespace

// ----- DocumentPreview -----

DocumentPreview::DocumentPreview(QWidget *parent)
    : QStackedWidget(parent), m_buffer(new QBuffer(this)), m_document(new QPdfDocument(this)),
      m_view(new QPdfView(this)), m_failure(new QWidget(this)), m_error(new QLabel(m_failure)),
      m_retry(new QPushButton(QStringLiteral("Retry"), m_failure))
{
    // Must be added first: the loading page is reached by index 0 later on.
    addWidget(makeLoadingPage(this));
    auto *failure = new QVBoxLayout(m_failure);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->addStretch();
    m_error->setObjectName(QStringLiteral("buildError"));
    // An error text may contain characters that look like markup; as plain text they show as they
    // are.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setProperty("role", "error");
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    failure->addWidget(m_error);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    m_retry->setAutoDefault(false);
    m_retry->hide();
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (!m_loader)
            return;
        // The spinner comes up before the loader runs, as the loader may have reading to do before
        // it calls load().
        setCurrentIndex(0);
        m_loader();
    });
    failure->addWidget(m_retry, 0, Qt::AlignCenter);
    failure->addStretch();
    addWidget(m_failure);
    m_view->setObjectName(QStringLiteral("pdfView"));
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setBackgroundRole(QPalette::Mid);
    m_view->setDocument(m_document);
    addWidget(m_view);
    setFocusPolicy(Qt::StrongFocus);
}

// The buffer and the document are both children, deleted by a base destructor after this body, so
// closing here comes before either is gone.
DocumentPreview::~DocumentPreview()
{
    // The document reads from the buffer until it is closed.
    m_document->close();
}

void DocumentPreview::focusInEvent(QFocusEvent *event)
{
    QStackedWidget::focusInEvent(event);
    if (currentWidget() == m_view)
        m_view->setFocus();
}

// Whether Retry shows is decided when a failure is shown, so a loader set afterwards does not
// bring the button up until the next failure.
void DocumentPreview::setLoader(std::function<void()> loader)
{
    m_loader = std::move(loader);
}

void DocumentPreview::load(QFuture<QByteArray> pdf)
{
    // With a document already shown, it stays in view while the next one is built.
    if (m_pdf.isEmpty())
        setCurrentIndex(0);
    m_build.start(
        std::move(pdf), this, [this](const QByteArray &bytes) { show(bytes); },
        [this](std::exception_ptr error) { fail(errorText(FailedAction::load, error)); });
}

void DocumentPreview::fail(const QString &text)
{
    m_document->close();
    m_buffer->close();
    // Empties the document for print, share and zoom, so a failed rebuild does not leave the
    // former PDF to be printed.
    m_pdf.clear();
    // This label is also what failure() reports, so it is set before `failed` is emitted.
    m_error->setText(text);
    m_retry->setVisible(static_cast<bool>(m_loader));
    setCurrentWidget(m_failure);
    emit failed();
}

void DocumentPreview::show(const QByteArray &pdf)
{
    // Gives up a build still on its way, which would otherwise replace this document when it
    // arrives.
    m_build.drop();
    m_document->close();
    m_buffer->close();
    m_pdf = pdf;
    // QBuffer ignores setData while it is open, hence the close above.
    m_buffer->setData(m_pdf);
    m_buffer->open(QIODevice::ReadOnly);
    m_document->load(m_buffer);
    // Bytes that are not a PDF end in fail(), which clears m_pdf again and emits `failed`; `built`
    // is then not emitted.
    if (m_document->status() == QPdfDocument::Status::Error) {
        fail(failurePrefix(FailedAction::load) + QStringLiteral("the document is not a readable PDF."));
        return;
    }
    // An empty label is how failure() says that the latest build worked.
    m_error->clear();
    // Asked before the page changes. Focus moves to the view only if the preview itself held it,
    // so typing elsewhere is not interrupted.
    const bool focused = hasFocus();
    setCurrentWidget(m_view);
    if (focused)
        m_view->setFocus();
    emit built();
}

QString DocumentPreview::failure() const
{
    return m_error->text();
}

int DocumentPreview::pageCount() const
{
    return m_document->pageCount();
}

void DocumentPreview::zoomBy(double factor)
{
    if (m_pdf.isEmpty())
        return;
    // Fitted to the width, the view's own factor is stale: start from the scale actually shown.
    double from = m_view->zoomFactor();
    if (m_view->zoomMode() != QPdfView::ZoomMode::Custom && m_document->pageCount() > 0) {
        // Page sizes are in points, 72 to the inch. A page 595 points wide at 96 dpi is about 793
        // pixels; in a viewport of 1190 it is shown at about 1.5, and one step in gives 1.875. The
        // first page stands for all.
        const double pageWidth = m_document->pagePointSize(0).width() * logicalDpiX() / 72.0;
        if (pageWidth > 0)
            from = m_view->viewport()->width() / pageWidth;
    }
    // The view applies its zoom factor only in custom mode. At the limit of 4.0 a further step in
    // stays at 4.0.
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(std::clamp(from * factor, kLeastZoom, kMostZoom));
}

void DocumentPreview::zoomIn()
{
    zoomBy(kZoomStep);
}

void DocumentPreview::zoomOut()
{
    zoomBy(1 / kZoomStep);
}

void DocumentPreview::fitWidth()
{
    // Leaves the old zoom factor in the view, which is why zoomBy works out its start from the
    // widths.
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
}

void DocumentPreview::print(DocumentPrinter &printer, const QString &jobName)
{
    if (m_pdf.isEmpty())
        return;
    try {
        // Any other outcome that does not throw passes without a message.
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
        // A share that completed without a saved path, or did not complete, says nothing.
        if (result.completed && !result.savedPath.isEmpty())
            showMessage(this, QStringLiteral("Saved ") + result.savedPath, MessageBar::kShortMs);
    } catch (const std::exception &error) {
        showMessage(this, errorText(FailedAction::share, error));
    }
}

// ----- PdfPreviewPage -----

namespace {

void addKey(QWidget *page, const QKeySequence &key, const std::function<void()> &run)
{
    auto *shortcut = new QShortcut(key, page);
    // The key works only while the focus is in the page or a widget inside it, so other pages of
    // the window can use the same keys.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, page, run);
}

} // namespace

PdfPreviewPage::PdfPreviewPage(const Setup &setup, QWidget *parent)
    : Page(setup.title, setup.close, parent, static_cast<bool>(setup.close)), m_printer(setup.printer),
      m_share(setup.share)
{
    TitleBar *bar = titleBar();
    auto *actions = new QWidget(bar);
    m_actions = new QHBoxLayout(actions);
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(8);
    m_printButton = new QPushButton(QStringLiteral("Print"), actions);
    m_printButton->setObjectName(QStringLiteral("printButton"));
    m_printButton->setToolTip(QStringLiteral("Print ") + setup.what + QStringLiteral(" (Ctrl+P)"));
    setGlyphIcon(m_printButton, Glyph::printer, 18, QPalette::Highlight);
    m_shareButton = new QPushButton(QStringLiteral("Share"), actions);
    m_shareButton->setObjectName(QStringLiteral("shareButton"));
    m_shareButton->setToolTip(QStringLiteral("Save ") + setup.what +
                              QStringLiteral(" as a PDF file and show its folder (Ctrl+S)"));
    if (setup.shareIsMain) {
        m_shareButton->setProperty("filled", true);
        setGlyphIcon(m_shareButton, Glyph::openInNew, 18, QPalette::HighlightedText);
    } else {
        setGlyphIcon(m_shareButton, Glyph::openInNew, 18, QPalette::Highlight);
    }
    m_printButton->setEnabled(false);
    m_shareButton->setEnabled(false);
    m_actions->addWidget(m_printButton);
    m_actions->addWidget(m_shareButton);
    bar->addTrailing(actions);
    connect(m_printButton, &QPushButton::clicked, this, &PdfPreviewPage::print);
    connect(m_shareButton, &QPushButton::clicked, this, &PdfPreviewPage::share);

    // The strip above, the pages and the strip below are the page's content, shown from the start: the document
    // says its own loading and failure.
    auto *body = new QWidget(this);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    // Added before the preview, so what a subclass puts here later still stands above the pages.
    m_bannerSlot = new QVBoxLayout;
    m_bannerSlot->setContentsMargins(0, 0, 0, 0);
    m_body->addLayout(m_bannerSlot);
    m_preview = new DocumentPreview(body);
    // The stretch of 1 gives the preview the height that banner and footer leave.
    m_body->addWidget(m_preview, 1);
    setContent(body);
    showContent();
    // load() emits neither signal, so the buttons stay on while a shown document is being rebuilt.
    connect(m_preview, &DocumentPreview::built, this, [this] {
        m_printButton->setEnabled(true);
        m_shareButton->setEnabled(true);
    });
    connect(m_preview, &DocumentPreview::failed, this, [this] {
        m_printButton->setEnabled(false);
        m_shareButton->setEnabled(false);
    });

    // The shortcuts bypass the disabled buttons, so it is the preview's own check for an empty
    // document that stops them early.
    addKey(this, QKeySequence::Print, [this] { print(); });
    addKey(this, QKeySequence::Save, [this] { share(); });
    addKey(this, QKeySequence::ZoomIn, [this] { m_preview->zoomIn(); });
    // On many keyboards plus is Shift and the equals key; this accepts it without Shift.
    addKey(this, QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { m_preview->zoomIn(); });
    addKey(this, QKeySequence::ZoomOut, [this] { m_preview->zoomOut(); });
    addKey(this, QKeySequence(Qt::CTRL | Qt::Key_0), [this] { m_preview->fitWidth(); });
    // Focus given to the page goes to the preview, which hands it on to the pages once they are
    // shown.
    setFocusProxy(m_preview);
}

const QByteArray &PdfPreviewPage::pdf() const
{
    return m_preview->pdf();
}

int PdfPreviewPage::pageCount() const
{
    return m_preview->pageCount();
}

void PdfPreviewPage::print()
{
    // The name is asked for at each print, so a subclass can let it follow the document.
    m_preview->print(m_printer, fileName());
}

void PdfPreviewPage::share()
{
    m_preview->share(m_share, fileName());
}

void PdfPreviewPage::addActionBeforePrint(QWidget *action)
{
    // Each action goes directly before Print, so adding A and then B gives A, B, Print.
    m_actions->insertWidget(m_actions->indexOf(m_printButton), action);
}

void PdfPreviewPage::addActionAfterShare(QWidget *action)
{
    m_actions->addWidget(action);
}

void PdfPreviewPage::addFooter(QWidget *footer)
{
    // Footers stack below the preview in the order they are added.
    m_body->addWidget(footer);
}
