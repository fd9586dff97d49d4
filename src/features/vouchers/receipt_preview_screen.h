#pragma once

#include "features/common/pdf_preview_page.h"
#include "features/vouchers/invoice_preview_screen.h"

#include <cstdint>
#include <functional>

class CompanyContext;
class PageStack;
class VoucherActionsMenu;

// One money voucher (payment in or out, expense, other income) as its receipt PDF, with print and share
// ("receipt_<id>.pdf"), the receipt printer and the voucher actions. The receipt is built again whenever the
// settings change or the actions report a change. Nothing is sent from here.
class ReceiptPreviewScreen : public PdfPreviewPage
{
    Q_OBJECT
public:
    ReceiptPreviewScreen(CompanyContext &context, PageStack &pages, int64_t voucherId, const QString &title,
                         PreviewPlatform platform, std::function<void()> close = {}, QWidget *parent = nullptr);

    int64_t voucherId() const { return m_voucherId; }
    int reloadCount() const { return m_reloads; }
    QString fileName() const override;

    void reload();

signals:
    void loaded();

private:
    void build();

    CompanyContext &m_context;
    int64_t m_voucherId;
    PreviewPlatform m_platform;
    int m_reloads = 0;
    VoucherActionsMenu *m_actions = nullptr;
};

// The title of a voucher type as the receipt preview shows it: "Payment In", "Other Income" and the other
// type titles; "Receipt" for a type without one.
QString receiptPreviewTitle(const QString &type);
