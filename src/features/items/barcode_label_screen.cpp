#include "features/items/barcode_label_screen.h"
#include "features/common/screen_parts.h"

#include "core/items/barcode_label.h"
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

#include <stdexcept>

struct BarcodeLabelScreen::Parts
{
    QString name;
    QString code;
    DocumentPrinter &printer;
    ShareSheet &share;
    QByteArray previewBytes{};
    QBuffer *previewBuffer{};
    QPdfDocument *document{};
    QPdfView *view{};
};

BarcodeLabelScreen::BarcodeLabelScreen(const QString &name, const QString &code, DocumentPrinter &printer,
                                       ShareSheet &share, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m(new Parts{.name = name, .code = code, .printer = printer, .share = share})
{
    setObjectName(QStringLiteral("barcodeLabelScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *titleBar = new TitleBar(QStringLiteral("Barcode Label"), this);
    if (close) {
        titleBar->addBackButton(close);
    }
    auto *printButton = new QPushButton(QStringLiteral("Print"), titleBar);
    printButton->setObjectName(QStringLiteral("printButton"));
    printButton->setToolTip(QStringLiteral("Print the label (Ctrl+P)"));
    setGlyphIcon(printButton, Glyph::printer, 18, QPalette::Highlight);
    auto *shareButton = new QPushButton(QStringLiteral("Share"), titleBar);
    shareButton->setObjectName(QStringLiteral("shareButton"));
    shareButton->setToolTip(QStringLiteral("Save the label as a PDF file and show its folder (Ctrl+S)"));
    shareButton->setProperty("filled", true);
    setGlyphIcon(shareButton, Glyph::openInNew, 18, QPalette::HighlightedText);
    titleBar->addTrailing(printButton);
    titleBar->addTrailing(shareButton);
    layout->addWidget(titleBar);
    connect(printButton, &QPushButton::clicked, this, &BarcodeLabelScreen::print);
    connect(shareButton, &QPushButton::clicked, this, &BarcodeLabelScreen::share);
    auto *printKey = new QShortcut(QKeySequence::Print, this);
    printKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(printKey, &QShortcut::activated, this, &BarcodeLabelScreen::print);
    auto *saveKey = new QShortcut(QKeySequence::Save, this);
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, &BarcodeLabelScreen::share);

    m->document = new QPdfDocument(this);
    m->previewBuffer = new QBuffer(this);
    m->view = new QPdfView(this);
    m->view->setObjectName(QStringLiteral("labelPreview"));
    m->view->setPageMode(QPdfView::PageMode::SinglePage);
    m->view->setZoomMode(QPdfView::ZoomMode::FitInView);
    m->view->setBackgroundRole(QPalette::Mid);
    m->view->setDocument(m->document);
    layout->addWidget(m->view, 1);
    refreshPreview();
    setFocusPolicy(Qt::StrongFocus);
    m->view->setFocus();
}

BarcodeLabelScreen::~BarcodeLabelScreen()
{
    // The document reads from the buffer until it is closed.
    m->document->close();
    deleteChildrenFirst(this);
}

QByteArray BarcodeLabelScreen::buildLabelPdf() const
{
    return buildBarcodeLabelPdf(m->name, m->code);
}

QString BarcodeLabelScreen::fileName() const
{
    return barcodeLabelFileName(m->code);
}

void BarcodeLabelScreen::refreshPreview()
{
    m->document->close();
    m->previewBuffer->close();
    m->previewBytes = buildLabelPdf();
    m->previewBuffer->setData(m->previewBytes);
    m->previewBuffer->open(QIODevice::ReadOnly);
    m->document->load(m->previewBuffer);
}

void BarcodeLabelScreen::print()
{
    try {
        if (m->printer.printPdf(buildLabelPdf(), fileName()) == DocumentPrinter::Outcome::printed)
            showMessage(this, QStringLiteral("Printing…"), MessageBar::kShortMs);
    } catch (const std::exception &error) {
        showMessage(this, errorText(FailedAction::print, error));
    }
}

void BarcodeLabelScreen::share()
{
    try {
        const ShareSheet::Result result = m->share.shareFile(buildLabelPdf(), fileName());
        if (result.completed && !result.savedPath.isEmpty())
            showMessage(this, QStringLiteral("Saved ") + result.savedPath, MessageBar::kShortMs);
    } catch (const std::exception &error) {
        showMessage(this, errorText(FailedAction::share, error));
    }
}
