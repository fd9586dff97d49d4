#include "features/reports/statement_pdf_preview_screen.h"

#include "core/platform/document_printer.h"
#include "core/platform/share_sheet.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"

#include <QBuffer>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

StatementPdfPreviewScreen::StatementPdfPreviewScreen(QString title, QByteArray bytes, QString fileName,
                                                     DocumentPrinter &printer, ShareSheet &share,
                                                     std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_pdf(std::move(bytes)), m_fileName(std::move(fileName)),
      m_printer(printer), m_share(share)
{
    setObjectName(QStringLiteral("statementPdfPreviewScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(m_title, this);
    bar->titleLabel()->setTextFormat(Qt::PlainText);
    // Esc is the navigator's: it closes the page on top.
    if (close)
        bar->addBackButton(close);
    auto *printButton = new QPushButton(QStringLiteral("Print"), bar);
    printButton->setObjectName(QStringLiteral("printButton"));
    printButton->setToolTip(QStringLiteral("Print the statement (Ctrl+P)"));
    setGlyphIcon(printButton, Glyph::printer, 18, QPalette::Highlight);
    auto *shareButton = new QPushButton(QStringLiteral("Share"), bar);
    shareButton->setObjectName(QStringLiteral("shareButton"));
    shareButton->setToolTip(QStringLiteral("Save the statement as a PDF file and show its folder (Ctrl+S)"));
    shareButton->setProperty("filled", true);
    setGlyphIcon(shareButton, Glyph::openInNew, 18, QPalette::HighlightedText);
    bar->addTrailing(printButton);
    bar->addTrailing(shareButton);
    layout->addWidget(bar);
    connect(printButton, &QPushButton::clicked, this, &StatementPdfPreviewScreen::print);
    connect(shareButton, &QPushButton::clicked, this, &StatementPdfPreviewScreen::share);
    auto *printKey = new QShortcut(QKeySequence::Print, this);
    printKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(printKey, &QShortcut::activated, this, &StatementPdfPreviewScreen::print);
    auto *saveKey = new QShortcut(QKeySequence::Save, this);
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, &StatementPdfPreviewScreen::share);

    m_document = new QPdfDocument(this);
    m_buffer = new QBuffer(this);
    m_buffer->setData(m_pdf);
    m_buffer->open(QIODevice::ReadOnly);
    m_document->load(m_buffer);
    m_view = new QPdfView(this);
    m_view->setObjectName(QStringLiteral("statementPreview"));
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setBackgroundRole(QPalette::Mid);
    m_view->setDocument(m_document);
    layout->addWidget(m_view, 1);
    setFocusPolicy(Qt::StrongFocus);
    m_view->setFocus();
}

StatementPdfPreviewScreen::~StatementPdfPreviewScreen()
{
    // The document reads from the buffer until it is closed.
    m_document->close();
}

int StatementPdfPreviewScreen::pageCount() const
{
    return m_document->pageCount();
}

void StatementPdfPreviewScreen::print()
{
    try {
        if (m_printer.printPdf(m_pdf, m_fileName) == DocumentPrinter::Outcome::printed)
            showMessage(this, QStringLiteral("Printing\u2026"), MessageBar::kShortMs);
    } catch (const std::exception &error) {
        showMessage(this, errorText(FailedAction::print, error));
    }
}

void StatementPdfPreviewScreen::share()
{
    try {
        const ShareSheet::Result result = m_share.shareFile(m_pdf, m_fileName);
        if (result.completed && !result.savedPath.isEmpty())
            showMessage(this, QStringLiteral("Saved ") + result.savedPath, MessageBar::kShortMs);
    } catch (const std::exception &error) {
        showMessage(this, errorText(FailedAction::share, error));
    }
}
