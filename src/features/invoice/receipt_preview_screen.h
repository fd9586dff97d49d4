#pragma once

#include "features/invoice/invoice_preview_screen.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class CompanyContext;
class DocumentPreview;
class PageStack;
class QVBoxLayout;
class VoucherActionsMenu;

// One money voucher (payment in or out, expense, other income) as its receipt PDF, with print and share
// ("receipt_<id>.pdf"), the receipt printer and the voucher actions. The receipt is built again whenever the
// settings change or the actions report a change. Nothing is sent from here.
class ReceiptPreviewScreen : public QWidget
{
    Q_OBJECT
public:
    ReceiptPreviewScreen(CompanyContext &context, PageStack &pages, int64_t voucherId, const QString &title,
                         PreviewPlatform platform, std::function<void()> close = {}, QWidget *parent = nullptr);

    int64_t voucherId() const { return m_voucherId; }
    DocumentPreview *preview() const { return m_preview; }
    int reloadCount() const { return m_reloads; }
    QString fileName() const;

    void print();
    void share();
    void reload();

signals:
    void loaded();

private:
    void build();

    CompanyContext &m_context;
    int64_t m_voucherId;
    PreviewPlatform m_platform;
    int m_reloads = 0;
    quint64 m_reads = 0;
    VoucherActionsMenu *m_actions = nullptr;
    QVBoxLayout *m_bannerSlot = nullptr;
    DocumentPreview *m_preview = nullptr;
};

// The title of a voucher type as the receipt preview shows it: "Payment In", "Other Income" and the other
// type titles; "Receipt" for a type without one.
QString receiptPreviewTitle(const QString &type);
