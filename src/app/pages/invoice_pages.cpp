/*
 * Builds the invoice and receipt previews. Each builder creates its desktop launcher, share sheet
 * and printer first, passes them to the screen by reference, and then gives the same objects to
 * pages::owning, because they have no parent and must live as long as the screen that uses them.
 */
#include "app/company_scope.h"
#include "app/pages/page_builders.h"
#include "app/pages/page_kit.h"
#include "features/common/desktop_platform.h"
#include "features/vouchers/invoice_preview_screen.h"
#include "features/vouchers/receipt_preview_screen.h"

using pages::PageCloser;

QWidget *buildPage(const route::InvoicePreview &r, Navigator &nav)
{
    PageCloser closer;
    auto *launcher = new DesktopUrlLauncher;
    auto *share = new DesktopShareSheet;
    auto *printer = new DesktopDocumentPrinter;
    return closer.bind(pages::owning(new InvoicePreviewScreen(nav.scope(), nav, r.voucherId,
                                                              {*launcher, *share, *printer}, closer.action(nav)),
                                     launcher, share, printer));
}

QWidget *buildPage(const route::ReceiptPreview &r, Navigator &nav)
{
    PageCloser closer;
    auto *launcher = new DesktopUrlLauncher;
    auto *share = new DesktopShareSheet;
    auto *printer = new DesktopDocumentPrinter;
    // An empty title falls back to "Receipt", while any other title is passed on as it is.
    const QString title = r.title.isEmpty() ? QStringLiteral("Receipt") : r.title;
    return closer.bind(pages::owning(new ReceiptPreviewScreen(nav.scope(), nav, r.voucherId, title,
                                                              {*launcher, *share, *printer}, closer.action(nav)),
                                     launcher, share, printer));
}
