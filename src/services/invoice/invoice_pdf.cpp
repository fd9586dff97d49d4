#include "services/invoice/invoice_pdf.h"

#include "core/invoice/invoice_document.h"
#include "core/platform/future_steps.h"
#include "data/database/vouchers/invoice_document_queries.h"

QFuture<QByteArray> buildInvoicePdf(AppDatabase &db, const SettingsMap &settings, int64_t voucherId,
                                    InvoicePageOrientation orientation)
{
    const InvoiceTemplate layout = InvoiceTemplate::fromId(settings.value(QStringLiteral("invoice_template")));
    // Drawing touches no database: it runs on the pool with its own copy of the bill.
    return futures::nextOnPool(
        loadInvoiceBill(db, settings, voucherId),
        [layout, orientation](const InvoiceBill &bill) { return renderInvoicePdf(bill, layout, orientation); });
}
