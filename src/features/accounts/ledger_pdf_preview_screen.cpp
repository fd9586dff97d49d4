#include "features/accounts/ledger_pdf_preview_screen.h"

#include "core/export/ledger_display_options.h"
#include "core/platform/document_printer.h"
#include "core/platform/share_sheet.h"
#include "data/database/settings_queries.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/common/spinner.h"
#include "services/ledger/ledger_pdf.h"

#include <QBuffer>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

LedgerPdfPreviewScreen::LedgerPdfPreviewScreen(AppDatabase &db, AccountLedger ledger, QString title,
                                               std::optional<QString> groupPath, DateRange period,
                                               DocumentPrinter &printer, ShareSheet &share,
                                               std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_db(db), m_ledger(std::move(ledger)), m_title(std::move(title)),
      m_groupPath(std::move(groupPath)), m_period(std::move(period)), m_printer(printer), m_share(share)
{
    setObjectName(QStringLiteral("ledgerPdfPreviewScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new TitleBar(m_title + QStringLiteral(" \u2014 Ledger"), this);
    bar->titleLabel()->setTextFormat(Qt::PlainText);
    if (close) {
        bar->addBackButton(close);
    }
    m_printButton = new QPushButton(QStringLiteral("Print"), bar);
    m_printButton->setObjectName(QStringLiteral("printButton"));
    m_printButton->setToolTip(QStringLiteral("Print the ledger (Ctrl+P)"));
    setGlyphIcon(m_printButton, Glyph::printer, 18, QPalette::Highlight);
    m_shareButton = new QPushButton(QStringLiteral("Share"), bar);
    m_shareButton->setObjectName(QStringLiteral("shareButton"));
    m_shareButton->setToolTip(QStringLiteral("Save the ledger as a PDF file and show its folder (Ctrl+S)"));
    m_shareButton->setProperty("filled", true);
    setGlyphIcon(m_shareButton, Glyph::openInNew, 18, QPalette::HighlightedText);
    m_printButton->setEnabled(false);
    m_shareButton->setEnabled(false);
    bar->addTrailing(m_printButton);
    bar->addTrailing(m_shareButton);
    layout->addWidget(bar);
    connect(m_printButton, &QPushButton::clicked, this, &LedgerPdfPreviewScreen::print);
    connect(m_shareButton, &QPushButton::clicked, this, &LedgerPdfPreviewScreen::share);
    auto *printKey = new QShortcut(QKeySequence::Print, this);
    printKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(printKey, &QShortcut::activated, this, &LedgerPdfPreviewScreen::print);
    auto *saveKey = new QShortcut(QKeySequence::Save, this);
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, &LedgerPdfPreviewScreen::share);

    m_body = new QStackedWidget(this);
    auto *loading = makeLoadingPage(m_body);
    m_body->addWidget(loading);
    m_error = new QLabel(m_body);
    m_error->setObjectName(QStringLiteral("buildError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setProperty("role", "error");
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_body->addWidget(m_error);
    m_document = new QPdfDocument(this);
    m_buffer = new QBuffer(this);
    m_view = new QPdfView(m_body);
    m_view->setObjectName(QStringLiteral("ledgerPreview"));
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setBackgroundRole(QPalette::Mid);
    m_view->setDocument(m_document);
    m_body->addWidget(m_view);
    layout->addWidget(m_body, 1);

    m_settingsWatch = watchSettings(m_db, this, [this](const SettingsMap &settings) { rebuild(settings); });
    setFocusPolicy(Qt::StrongFocus);
    m_view->setFocus();
}

LedgerPdfPreviewScreen::~LedgerPdfPreviewScreen()
{
    // The document reads from the buffer until it is closed.
    m_document->close();
}

QString LedgerPdfPreviewScreen::fileName() const
{
    return ledgerPdfFileName(m_title);
}

void LedgerPdfPreviewScreen::rebuild(const SettingsMap &settings)
{
    const quint64 generation = ++m_generation;
    if (m_pdf.isEmpty())
        m_body->setCurrentIndex(0);
    buildLedgerPdf(m_db, m_ledger, m_title, m_groupPath, LedgerDisplayOptions::fromSettings(settings), settings,
                   m_period.from, m_period.to)
        .then(this,
              [this, generation](const QByteArray &pdf) {
                  if (generation != m_generation)
                      return;
                  m_document->close();
                  m_buffer->close();
                  m_pdf = pdf;
                  m_buffer->setData(m_pdf);
                  m_buffer->open(QIODevice::ReadOnly);
                  m_document->load(m_buffer);
                  m_body->setCurrentWidget(m_view);
                  m_printButton->setEnabled(true);
                  m_shareButton->setEnabled(true);
                  emit built();
              })
        .onFailed(this, [this, generation](const std::exception &error) {
            if (generation != m_generation)
                return;
            m_error->setText(QStringLiteral("Could not make the ledger PDF: ") + QString::fromUtf8(error.what()));
            m_body->setCurrentWidget(m_error);
        });
}

void LedgerPdfPreviewScreen::print()
{
    if (m_pdf.isEmpty())
        return;
    try {
        if (m_printer.printPdf(m_pdf, fileName()) == DocumentPrinter::Outcome::printed)
            showMessage(this, QStringLiteral("Printing…"), MessageBar::kShortMs);
    } catch (const std::exception &error) {
        showMessage(this, errorText(FailedAction::print, error));
    }
}

void LedgerPdfPreviewScreen::share()
{
    if (m_pdf.isEmpty())
        return;
    try {
        const ShareSheet::Result result = m_share.shareFile(m_pdf, fileName());
        if (result.completed && !result.savedPath.isEmpty())
            showMessage(this, QStringLiteral("Saved ") + result.savedPath, MessageBar::kShortMs);
    } catch (const std::exception &error) {
        showMessage(this, errorText(FailedAction::share, error));
    }
}
