/*
 * Puts a receipt PDF under a title bar with print, share, receipt printer and voucher actions. A
 * build starts two independent reads, the voucher for the cancelled banner and the PDF for
 * m_preview, and each drops a result overtaken by a newer build. Settings changes and the actions
 * menu both lead to reload, which refreshes the menu and builds again. Printing and sharing pass
 * through to m_preview, whose built and failed signals switch the two buttons.
 */
#include "features/invoice/receipt_preview_screen.h"

#include "core/invoice/numbering.h"
#include "data/database/voucher_queries.h"
#include "data/tables/vouchers_table.h"
#include "features/common/company_context.h"
#include "features/common/icons.h"
#include "features/common/title_bar.h"
#include "features/invoice/document_preview.h"
#include "features/vouchers/thermal_print_action.h"
#include "features/vouchers/voucher_actions_menu.h"
#include "services/auth/current_user.h"
#include "services/invoice/receipt_pdf.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

// A title equal to the type counts as no title: a type that titleFor returns unchanged is shown as
// "Receipt".
QString receiptPreviewTitle(const QString &type)
{
    const QString title = VoucherTypeDefaults::titleFor(type);
    return title == type ? QStringLiteral("Receipt") : title;
}

ReceiptPreviewScreen::ReceiptPreviewScreen(CompanyContext &context, PageStack &pages, int64_t voucherId,
                                           const QString &title, PreviewPlatform platform,
                                           std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_context(context), m_voucherId(voucherId), m_platform(platform)
{
    setObjectName(QStringLiteral("receiptPreviewScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new TitleBar(title, this);
    bar->titleLabel()->setTextFormat(Qt::PlainText);
    // Without a close function there is nothing to go back to, so the bar gets no back button.
    if (close) {
        bar->addBackButton(close);
    }
    auto *printButton = new QPushButton(QStringLiteral("Print"), bar);
    printButton->setObjectName(QStringLiteral("printButton"));
    printButton->setToolTip(QStringLiteral("Print the receipt (Ctrl+P)"));
    setGlyphIcon(printButton, Glyph::printer, 18, QPalette::Highlight);
    auto *shareButton = new QPushButton(QStringLiteral("Share"), bar);
    shareButton->setObjectName(QStringLiteral("shareButton"));
    shareButton->setToolTip(QStringLiteral("Save the receipt as a PDF file and show its folder (Ctrl+S)"));
    setGlyphIcon(shareButton, Glyph::openInNew, 18, QPalette::Highlight);
    // Off until the first build succeeds. The shortcuts below are not tied to this state; a key
    // pressed too early ends in DocumentPreview, which returns while it has no PDF.
    printButton->setEnabled(false);
    shareButton->setEnabled(false);
    bar->addTrailing(printButton);
    bar->addTrailing(shareButton);
    connect(printButton, &QPushButton::clicked, this, &ReceiptPreviewScreen::print);
    connect(shareButton, &QPushButton::clicked, this, &ReceiptPreviewScreen::share);
    auto *printKey = new QShortcut(QKeySequence::Print, this);
    // Limits the key to focus inside this screen, so it does not compete with the same key
    // elsewhere in the window.
    printKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(printKey, &QShortcut::activated, this, &ReceiptPreviewScreen::print);
    auto *saveKey = new QShortcut(QKeySequence::Save, this);
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, &ReceiptPreviewScreen::share);

    bar->addTrailing(new ThermalPrintButton(m_context, pages, m_voucherId, bar));
    m_actions = new VoucherActionsMenu({m_context.database(), m_context.currentUser(), m_context.clock(), pages,
                                        m_platform.dialogs},
                                       m_voucherId, [this] {
                                           // Counts only changes reported by the actions menu; a
                                           // settings change reloads without raising it.
                                           ++m_reloads;
                                           reload();
                                       },
                                       bar);
    bar->addTrailing(m_actions);
    layout->addWidget(bar);

    m_bannerSlot = new QVBoxLayout;
    m_bannerSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_bannerSlot);
    m_preview = new DocumentPreview(this);
    m_preview->setObjectName(QStringLiteral("receiptPreview"));
    layout->addWidget(m_preview, 1);
    // During a rebuild the buttons keep their state, as the earlier PDF stays in place until the
    // new result comes.
    connect(m_preview, &DocumentPreview::built, this, [printButton, shareButton] {
        printButton->setEnabled(true);
        shareButton->setEnabled(true);
    });
    connect(m_preview, &DocumentPreview::failed, this, [printButton, shareButton] {
        printButton->setEnabled(false);
        shareButton->setEnabled(false);
    });

    m_context.onSettingsChanged(this, [this] { reload(); });
    // Comes after the connections above so that no built or failed signal is missed.
    build();
    setFocusProxy(m_preview);
}

QString ReceiptPreviewScreen::fileName() const
{
    return receiptPdfFileName(m_voucherId);
}

void ReceiptPreviewScreen::reload()
{
    m_actions->reload();
    build();
}

void ReceiptPreviewScreen::build()
{
    // Guards the banner as m_generation guards the PDF: if reload runs while read 1 is pending,
    // m_reads becomes 2 and the answer to read 1 changes nothing.
    const quint64 read = ++m_reads;
    voucherById(m_context.database(), m_voucherId).then(this, [this, read](const std::optional<Voucher> &voucher) {
        if (read != m_reads)
            return;
        showCancelledBanner(m_bannerSlot, voucher);
        emit loaded();
    });
    m_preview->load(buildReceiptPdf(m_context.database(), m_context.settings(), m_voucherId));
}

void ReceiptPreviewScreen::print()
{
    m_preview->print(m_platform.printer, fileName());
}

void ReceiptPreviewScreen::share()
{
    m_preview->share(m_platform.share, fileName());
}
