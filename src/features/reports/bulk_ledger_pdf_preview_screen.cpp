#include "features/reports/bulk_ledger_pdf_preview_screen.h"

#include "core/platform/document_printer.h"
#include "core/platform/share_sheet.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

BulkLedgerPdfPreviewScreen::BulkLedgerPdfPreviewScreen(QByteArray bytes, DocumentPrinter &printer, ShareSheet &share,
                                                       std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_pdf(std::move(bytes)), m_printer(printer), m_share(share)
{
    setObjectName(QStringLiteral("bulkLedgerPdfPreviewScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(QStringLiteral("Full ledger book"), this);
    if (close) {
        bar->addBackButton(close);
    }
    auto *printButton = new QPushButton(QStringLiteral("Print"), bar);
    printButton->setObjectName(QStringLiteral("printButton"));
    printButton->setToolTip(QStringLiteral("Print the book (Ctrl+P)"));
    setGlyphIcon(printButton, Glyph::printer, 18, QPalette::Highlight);
    auto *shareButton = new QPushButton(QStringLiteral("Share"), bar);
    shareButton->setObjectName(QStringLiteral("shareButton"));
    shareButton->setToolTip(QStringLiteral("Save the book as a PDF file and show its folder (Ctrl+S)"));
    shareButton->setProperty("filled", true);
    setGlyphIcon(shareButton, Glyph::openInNew, 18, QPalette::HighlightedText);
    bar->addTrailing(printButton);
    bar->addTrailing(shareButton);
    layout->addWidget(bar);
    connect(printButton, &QPushButton::clicked, this, &BulkLedgerPdfPreviewScreen::print);
    connect(shareButton, &QPushButton::clicked, this, &BulkLedgerPdfPreviewScreen::share);
    auto *printKey = new QShortcut(QKeySequence::Print, this);
    printKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(printKey, &QShortcut::activated, this, &BulkLedgerPdfPreviewScreen::print);
    auto *saveKey = new QShortcut(QKeySequence::Save, this);
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, &BulkLedgerPdfPreviewScreen::share);

    m_document = new QPdfDocument(this);
    m_buffer = new QBuffer(this);
    m_buffer->setData(m_pdf);
    m_buffer->open(QIODevice::ReadOnly);
    m_document->load(m_buffer);
    m_view = new QPdfView(this);
    m_view->setObjectName(QStringLiteral("bookPreview"));
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setBackgroundRole(QPalette::Mid);
    m_view->setDocument(m_document);
    layout->addWidget(m_view, 1);
    setFocusPolicy(Qt::StrongFocus);
    m_view->setFocus();
}

BulkLedgerPdfPreviewScreen::~BulkLedgerPdfPreviewScreen()
{
    m_document->close();
}

int BulkLedgerPdfPreviewScreen::pageCount() const
{
    return m_document->pageCount();
}

void BulkLedgerPdfPreviewScreen::print()
{
    try {
        if (m_printer.printPdf(m_pdf, fileName()) == DocumentPrinter::Outcome::printed)
            showMessage(this, QStringLiteral("Printing\u2026"), MessageBar::kShortMs);
    } catch (const std::exception &error) {
        showMessage(this, errorText(FailedAction::print, error));
    }
}

void BulkLedgerPdfPreviewScreen::share()
{
    try {
        const ShareSheet::Result result = m_share.shareFile(m_pdf, fileName());
        if (result.completed && !result.savedPath.isEmpty())
            showMessage(this, QStringLiteral("Saved ") + result.savedPath, MessageBar::kShortMs);
    } catch (const std::exception &error) {
        showMessage(this, errorText(FailedAction::share, error));
    }
}
