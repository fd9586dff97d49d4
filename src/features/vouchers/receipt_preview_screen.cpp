/*
 * Ties one voucher's receipt PDF to the buttons that act on it. The constructor adds the thermal
 * print button and the actions menu to the title bar, then starts the first build. Later changes
 * go through reload(), which refreshes the menu before building again, so both follow the
 * voucher's current state. Each build starts two separate reads, one for the cancelled banner and
 * one for the PDF.
 */
#include "features/vouchers/receipt_preview_screen.h"

#include "core/invoice/numbering.h"
#include "core/vouchers/records.h"
#include "data/database/vouchers/voucher_queries.h"
#include "features/common/company_context.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"
#include "features/vouchers/thermal_print_action.h"
#include "features/vouchers/voucher_actions_menu.h"
#include "services/auth/current_user.h"
#include "services/invoice/receipt_pdf.h"

QString receiptPreviewTitle(const QString &type)
{
    // titleFor() handing back the type itself is taken to mean that the type has no title, so a
    // raw key is not shown to the user.
    const QString title = VoucherTypeDefaults::titleFor(type);
    return title == type ? QStringLiteral("Receipt") : title;
}

ReceiptPreviewScreen::ReceiptPreviewScreen(CompanyContext &context, PageStack &pages, int64_t voucherId,
                                           const QString &title, PreviewPlatform platform, std::function<void()> close,
                                           QWidget *parent)
    : PdfPreviewPage({title, QStringLiteral("the receipt"), platform.printer, platform.share, std::move(close)},
                     parent),
      m_context(context), m_voucherId(voucherId), m_platform(platform)
{
    setObjectName(QStringLiteral("receiptPreviewScreen"));
    addActionAfterShare(new ThermalPrintButton(m_context, pages, m_voucherId, titleBar()));
    m_actions = new VoucherActionsMenu(
        {m_context, pages, m_platform.dialogs}, m_voucherId,
        [this] {
            // Counts only the changes the menu reports; a settings change calls reload() directly
            // and leaves the count alone.
            ++m_reloads;
            reload();
        },
        titleBar());
    addActionAfterShare(m_actions);
    preview()->setObjectName(QStringLiteral("receiptPreview"));
    preview()->setLoader([this] { build(); });

    m_context.onSettingsChanged(this, [this] { reload(); });
    build();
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

// loaded() follows the banner's read, whether it succeeds or fails, and does not wait for the PDF.
void ReceiptPreviewScreen::build()
{
    // A failed read leaves the banner out: the receipt's own build reads the same voucher and says why.
    load(
        voucherById(m_context.database(), m_voucherId),
        [this](const std::optional<Voucher> &voucher) {
            showCancelledBanner(bannerSlot(), voucher);
            emit loaded();
        },
        0, [this](std::exception_ptr) { emit loaded(); });
    preview()->load(buildReceiptPdf(m_context.database(), m_context.settings(), m_voucherId));
}
