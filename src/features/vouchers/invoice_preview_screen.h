#pragma once

#include "core/invoice/invoice_template.h"
#include "features/common/pdf_preview_page.h"
#include "features/vouchers/voucher_dialogs.h"

#include <QFrame>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CompanyContext;
class DocumentPrinter;
class PageStack;
class QLabel;
class QToolButton;
class QVBoxLayout;
class SendSheet;
class ShareSheet;
class UrlLauncher;
struct Voucher;

// What the previews hand documents and messages to: the link opener (WhatsApp), the share sheet and the
// printer; and the questions the voucher actions ask.
struct PreviewPlatform
{
    UrlLauncher &launcher;
    ShareSheet &share;
    DocumentPrinter &printer;
    VoucherDialogs dialogs{};
};

// The strip above a cancelled voucher: a blocked sign and "CANCELLED — " with the reason, in the theme's
// error colour on a light tint of it.
class CancelledBanner : public QFrame
{
    Q_OBJECT
public:
    explicit CancelledBanner(const QString &reason, QWidget *parent = nullptr);
    QString text() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void paintColours();
    QLabel *m_icon;
    QLabel *m_text;
};

// Shows the banner for `voucher` in `slot` (which holds at most one): a cancelled voucher gets one with its
// reason, or "No reason given"; anything else none, taking no space.
void showCancelledBanner(QVBoxLayout *slot, const std::optional<Voucher> &voucher);

// One saved sale, purchase or return as its invoice PDF in the company's layout, with print and share
// ("invoice_<id>.pdf"), the page orientation of the size-wise layout, the voucher's attachments, the receipt
// printer, the voucher actions and "Send on WhatsApp". The document is built again whenever the settings
// change, an orientation is chosen or the actions report a change.
class InvoicePreviewScreen : public PdfPreviewPage
{
    Q_OBJECT
public:
    InvoicePreviewScreen(CompanyContext &context, PageStack &pages, int64_t voucherId, PreviewPlatform platform,
                         std::function<void()> close = {}, QWidget *parent = nullptr);
    ~InvoicePreviewScreen() override;

    int64_t voucherId() const;
    QString title() const;
    InvoicePageOrientation orientation() const;
    void setOrientation(InvoicePageOrientation orientation);
    // The menu of orientations; none unless the size-wise layout is in force.
    QToolButton *orientationButton() const;
    int reloadCount() const;
    QString fileName() const override;

    // Opens the send sheet for the voucher's party (nothing when the voucher is gone).
    void send();
    // Reads the voucher and builds the document again.
    void reload();

signals:
    void sheetOpened(SendSheet *sheet);
    void loaded();

private:
    void build();
    void openSheet(const Voucher &voucher, const std::optional<QString> &phone);
    void countAttachments();
    void showAttachmentCount(int64_t count);

    CompanyContext &m_context;
    PageStack &m_pages;
    PreviewPlatform m_platform;
    struct Parts;
    std::unique_ptr<Parts> m;
};
