/*
 * Shows one voucher as PDF pages, with a title, a cancelled banner, page orientation, attachments
 * and sending on WhatsApp. build() is the centre: it starts separate reads for the voucher, the
 * attachment count and the PDF, and each fills its own part of the page when it arrives.
 * Orientation, settings and the actions menu lead back to it through reload(). Sending is a
 * separate chain that reads the voucher and its party afresh, opens the send sheet and builds a
 * new PDF only when the sheet asks for one.
 */
#include "features/vouchers/invoice_preview_screen.h"
#include "features/common/screen_parts.h"

#include "core/files/attachment_store.h"
#include "core/invoice/numbering.h"
#include "core/share/whatsapp.h"
#include "core/theme/app_theme.h"
#include "core/vouchers/records.h"
#include "data/database/parties/party_queries.h"
#include "data/database/vouchers/voucher_queries.h"
#include "features/common/company_context.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/layout_items.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"
#include "features/common/send_sheet.h"
#include "features/vouchers/attachments_sheet.h"
#include "features/vouchers/thermal_print_action.h"
#include "features/vouchers/voucher_actions_menu.h"
#include "services/auth/current_user.h"
#include "services/invoice/invoice_pdf.h"
#include "services/share/party_messages.h"

#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QStringList kInvoiceTypes{QStringLiteral("sale"),         QStringLiteral("purchase"),
                                QStringLiteral("sales_return"), QStringLiteral("purchase_return"),
                                QStringLiteral("payment_in"),   QStringLiteral("payment_out"),
                                QStringLiteral("expense"),      QStringLiteral("income"),
                                QStringLiteral("production")};

// The page's reads: the voucher (title and banner) and its attachments, each newest-wins on its own.
constexpr int kVoucherRead = 0;
// Must differ from kVoucherRead: countAttachments() also runs on its own, and with a shared key it
// would displace a voucher read still under way.
constexpr int kAttachmentCount = 1;

// The app bar's title: the voucher type's own title, "Invoice" for a voucher not found or of another type.
QString _titleFor(const std::optional<Voucher> &voucher)
{
    if (!voucher || !kInvoiceTypes.contains(voucher->type))
        return QStringLiteral("Invoice");
    return VoucherTypeDefaults::titleFor(voucher->type);
}

} // namespace

// ----- CancelledBanner -----

CancelledBanner::CancelledBanner(const QString &reason, QWidget *parent)
    : QFrame(parent), m_icon(new QLabel(this)), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("cancelledBanner"));
    // A plain child frame does not paint its palette's window colour by itself; without this the
    // tint set in paintColours() would not show.
    setAutoFillBackground(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    m_icon->setFixedSize(18, 18);
    row->addWidget(m_icon);
    m_text->setObjectName(QStringLiteral("cancelledText"));
    // The reason is free text, so anything that looks like markup is shown as typed.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setText(QStringLiteral("CANCELLED \u2014 ") + reason);
    QFont font = m_text->font();
    font.setWeight(QFont::DemiBold);
    m_text->setFont(font);
    row->addWidget(m_text, 1);
    paintColours();
}

QString CancelledBanner::text() const
{
    return m_text->text();
}

// Follows theme changes while the banner is on screen. paintColours() itself sets a palette and so
// comes back here once more; its comparison ends that loop.
void CancelledBanner::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintColours();
}

void CancelledBanner::paintColours()
{
    const ColorScheme &scheme = currentColorScheme();
    QColor tint = scheme.error;
    tint.setAlphaF(0.12f);
    QPalette p = palette();
    // The tint over the window's own background, so it reads light in a light theme and dark in a dark one.
    const QColor base = scheme.surface;
    // Mixes an opaque colour, 12% error and 88% surface per channel: a surface channel of 1.0 and
    // an error channel of 0.7 give 0.88 + 0.084 = 0.964.
    const QColor fill = QColor::fromRgbF(base.redF() * (1 - tint.alphaF()) + tint.redF() * tint.alphaF(),
                                         base.greenF() * (1 - tint.alphaF()) + tint.greenF() * tint.alphaF(),
                                         base.blueF() * (1 - tint.alphaF()) + tint.blueF() * tint.alphaF());
    // Setting the palette sends another PaletteChange, so it is done only when a colour really
    // differs. Without this test changeEvent() and this method would call each other without end.
    if (p.color(QPalette::Window) != fill || p.color(QPalette::WindowText) != scheme.error) {
        p.setColor(QPalette::Window, fill);
        p.setColor(QPalette::WindowText, scheme.error);
        setPalette(p);
        m_text->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.error.name()));
    }
    // The glyph's colour is fixed in its pixmap and does not follow the palette, so it is drawn
    // again on each call.
    m_icon->setPixmap(glyphIcon(Glyph::block, scheme.error, 18).pixmap(18, 18));
}

// Clears the slot before deciding, so repeated calls never stack banners, and a voucher that is
// missing or no longer cancelled leaves the slot empty.
void showCancelledBanner(QVBoxLayout *slot, const std::optional<Voucher> &voucher)
{
    clearLayoutItems(slot);
    if (!voucher || voucher->status != QLatin1String("cancelled"))
        return;
    // A reason made only of blanks counts as none. Any other reason is shown untrimmed.
    const QString reason = voucher->cancelReason && !voucher->cancelReason->trimmed().isEmpty()
                               ? *voucher->cancelReason
                               : QStringLiteral("No reason given");
    slot->addWidget(new CancelledBanner(reason, slot->parentWidget()));
}

// ----- InvoicePreviewScreen -----

struct InvoicePreviewScreen::Parts
{
    // Has no default; the constructor sets it first, before the buttons and reads that use it.
    int64_t voucherId;
    // Counts only the reloads asked for by the actions menu, not those after a settings or
    // orientation change.
    int reloads = 0;
    InvoicePageOrientation orientation;
    QLabel *title = nullptr;
    QToolButton *orientationButton = nullptr;
    QMenu *orientationMenu = nullptr;
    QToolButton *attachmentsButton = nullptr;
    QLabel *badge = nullptr;
    VoucherActionsMenu *actions = nullptr;
    QPushButton *sendButton = nullptr;
};

InvoicePreviewScreen::InvoicePreviewScreen(CompanyContext &context, PageStack &pages, int64_t voucherId,
                                           PreviewPlatform platform, std::function<void()> close, QWidget *parent)
    : PdfPreviewPage({QStringLiteral("Invoice"), QStringLiteral("the invoice"), platform.printer, platform.share,
                      std::move(close)},
                     parent),
      m_context(context), m_pages(pages), m_platform(platform), m(std::make_unique<Parts>())
{
    // Comes before all else in the body, because the print button, the actions menu and build()
    // below take the id from here.
    m->voucherId = voucherId;
    setObjectName(QStringLiteral("invoicePreviewScreen"));
    TitleBar *bar = titleBar();
    m->title = bar->titleLabel();

    m->orientationButton = new QToolButton(bar);
    m->orientationButton->setObjectName(QStringLiteral("orientationButton"));
    m->orientationButton->setToolTip(QStringLiteral("Page orientation"));
    m->orientationButton->setPopupMode(QToolButton::InstantPopup);
    m->orientationButton->setAutoRaise(true);
    setGlyphIcon(m->orientationButton, Glyph::cropRotate, 22, QPalette::ButtonText);
    m->orientationMenu = new QMenu(m->orientationButton);
    m->orientationMenu->setObjectName(QStringLiteral("orientationMenu"));
    auto *choices = new QActionGroup(m->orientationMenu);
    for (const InvoicePageOrientation o : InvoicePageOrientation::all()) {
        QAction *action = m->orientationMenu->addAction(o.label());
        action->setCheckable(true);
        // The id is how setOrientation() later finds the entry to tick.
        action->setData(o.id());
        action->setChecked(o == m->orientation);
        choices->addAction(action);
        // Uses triggered, not toggled: setOrientation() calls setChecked() on these entries, and
        // toggled would lead straight back into it.
        connect(action, &QAction::triggered, this, [this, o] { setOrientation(o); });
    }
    m->orientationButton->setMenu(m->orientationMenu);
    addActionBeforePrint(m->orientationButton);

    m->attachmentsButton = new QToolButton(bar);
    m->attachmentsButton->setObjectName(QStringLiteral("attachmentsButton"));
    m->attachmentsButton->setToolTip(QStringLiteral("Supplier's bill"));
    m->attachmentsButton->setAutoRaise(true);
    m->attachmentsButton->setFixedSize(40, 36);
    setGlyphIcon(m->attachmentsButton, Glyph::attachment, 22, QPalette::ButtonText);
    m->badge = new QLabel(m->attachmentsButton);
    m->badge->setObjectName(QStringLiteral("attachmentBadge"));
    m->badge->setAlignment(Qt::AlignCenter);
    // The badge lies on top of the button, so clicks on it have to pass through to the button.
    m->badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    const ColorScheme &scheme = currentColorScheme();
    m->badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; font-size: 10px; "
                                           "font-weight: 600; padding: 0 4px;")
                                .arg(scheme.error.name(), scheme.onError.name()));
    m->badge->setMinimumSize(16, 16);
    // Stays hidden until a count above zero arrives.
    m->attachmentsButton->hide();
    connect(m->attachmentsButton, &QToolButton::clicked, this, [this] {
        showAttachments(this, m_context.database(), AttachmentStore(m_context.company(), m_context.clock()),
                        m_platform.share, m->voucherId);
        countAttachments();
    });
    addActionBeforePrint(m->attachmentsButton);

    addActionAfterShare(new ThermalPrintButton(m_context, m_pages, m->voucherId, bar));
    // The menu gets a callback, so a change made through it refreshes the title, the banner and
    // the pages together.
    m->actions = new VoucherActionsMenu(
        {m_context, m_pages, m_platform.dialogs}, m->voucherId,
        [this] {
            ++m->reloads;
            reload();
        },
        bar);
    addActionAfterShare(m->actions);
    preview()->setObjectName(QStringLiteral("invoicePreview"));
    // Hands the preview the whole build, so a load it starts also refreshes the title, banner and
    // attachment count, not just the pages.
    preview()->setLoader([this] { build(); });

    // "Send on WhatsApp" in a strip under the pages: floating over them it covered the tax and the total.
    auto *sendStrip = new QWidget(this);
    sendStrip->setObjectName(QStringLiteral("sendStrip"));
    auto *sendRow = new QHBoxLayout(sendStrip);
    sendRow->setContentsMargins(16, 8, 16, 8);
    sendRow->addStretch();
    m->sendButton = new QPushButton(QStringLiteral("Send on WhatsApp"), sendStrip);
    m->sendButton->setObjectName(QStringLiteral("sendOnWhatsAppButton"));
    m->sendButton->setProperty("filled", true);
    m->sendButton->setMinimumHeight(36);
    m->sendButton->setCursor(Qt::PointingHandCursor);
    setGlyphIcon(m->sendButton, Glyph::send, 18, QPalette::HighlightedText);
    connect(m->sendButton, &QPushButton::clicked, this, &InvoicePreviewScreen::send);
    sendRow->addWidget(m->sendButton);
    addFooter(sendStrip);

    // The template and the PDF are both taken from the settings, so a change there means the pages
    // have to be built again.
    m_context.onSettingsChanged(this, [this] { reload(); });
    // Comes last because it touches the buttons made above. It is build() and not reload(), which
    // would also reload the actions menu that was only just created.
    build();
}

InvoicePreviewScreen::~InvoicePreviewScreen()
{
    // Runs while `m` is still alive. Left to the default order, `m` would be destroyed before the
    // QWidget base deletes the children, whose callbacks reach into it.
    deleteChildrenFirst(this);
}

int64_t InvoicePreviewScreen::voucherId() const
{
    return m->voucherId;
}

InvoicePageOrientation InvoicePreviewScreen::orientation() const
{
    return m->orientation;
}

QToolButton *InvoicePreviewScreen::orientationButton() const
{
    return m->orientationButton;
}

int InvoicePreviewScreen::reloadCount() const
{
    return m->reloads;
}

QString InvoicePreviewScreen::title() const
{
    return m->title->text();
}

QString InvoicePreviewScreen::fileName() const
{
    // Uses the voucher's id, so voucher 42 gives invoice_42.pdf whatever its printed number. The
    // PDF sent from the sheet is named after the printed number instead.
    return QStringLiteral("invoice_") + QString::number(m->voucherId) + QStringLiteral(".pdf");
}

// Sets every tick itself, so the menu is also right when the call does not come from the menu.
// Choosing the current orientation again still rebuilds the pages.
void InvoicePreviewScreen::setOrientation(InvoicePageOrientation orientation)
{
    m->orientation = orientation;
    for (QAction *action : m->orientationMenu->actions())
        action->setChecked(action->data().toString() == orientation.id());
    reload();
}

// Brings the actions menu up to date along with the page; build() alone leaves the menu as it is.
void InvoicePreviewScreen::reload()
{
    m->actions->reload();
    build();
}

// Starts the reads and returns without waiting, so the title, badge and pages can change in any
// order.
void InvoicePreviewScreen::build()
{
    const SettingsMap &settings = m_context.settings();
    const bool sizeWise =
        InvoiceTemplate::fromId(settings.value(QStringLiteral("invoice_template"))) == InvoiceTemplate::sizeMatrix;
    // Orientation matters only to the size-wise template, so the button comes and goes with that
    // setting.
    m->orientationButton->setVisible(sizeWise);
    // Other layouts print in their own way; the size-wise orientation is kept for when it comes back.
    const InvoicePageOrientation orientation = sizeWise ? m->orientation : InvoicePageOrientation();

    // A failed read leaves the title and banner as they were: the invoice's own build reads the same voucher and
    // says why; attachments that cannot be counted are not offered.
    load(
        voucherById(m_context.database(), m->voucherId),
        [this](const std::optional<Voucher> &voucher) {
            m->title->setText(_titleFor(voucher));
            showCancelledBanner(bannerSlot(), voucher);
            // Emitted on failure too, so whoever waits for it is always released. It speaks for
            // the voucher read only; the attachment count and the PDF may still be on their way.
            emit loaded();
        },
        kVoucherRead, [this](std::exception_ptr) { emit loaded(); });
    countAttachments();
    preview()->load(buildInvoicePdf(m_context.database(), settings, m->voucherId, orientation));
}

// A failed count is treated as zero, which hides the button.
void InvoicePreviewScreen::countAttachments()
{
    load(
        attachmentCount(m_context.database(), m->voucherId), [this](int64_t count) { showAttachmentCount(count); },
        kAttachmentCount, [this](std::exception_ptr) { showAttachmentCount(0); });
}

void InvoicePreviewScreen::showAttachmentCount(int64_t count)
{
    m->attachmentsButton->setVisible(count > 0);
    m->badge->setText(QString::number(count));
    // The order matters: the badge takes the size of its new text first, then its width places it
    // flush with the button's right edge. On the 40 pixel button a 16 pixel badge lands at x = 24.
    m->badge->adjustSize();
    m->badge->move(m->attachmentsButton->width() - m->badge->width(), 0);
}

// Reads the voucher again rather than relying on what the page last showed, then the party for its
// phone number. Either read failing ends in a message and no sheet.
void InvoicePreviewScreen::send()
{
    const auto failed = [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::share, error)); };
    onResult(
        voucherById(m_context.database(), m->voucherId), this,
        [this, failed](const std::optional<Voucher> &voucher) {
            // A voucher that no longer exists opens nothing and shows no message.
            if (!voucher)
                return;
            // Without a party there is no number to look up, so the sheet opens with none. A party
            // that is not found ends the same way below.
            if (!voucher->partyId) {
                openSheet(*voucher, std::nullopt);
                return;
            }
            onResult(
                partyById(m_context.database(), *voucher->partyId), this,
                [this, v = *voucher](const std::optional<Party> &party) {
                    openSheet(v, party ? party->phone : std::nullopt);
                },
                failed);
        },
        failed);
}

void InvoicePreviewScreen::openSheet(const Voucher &voucher, const std::optional<QString> &phone)
{
    // The service lives only for this call, so everything the sheet needs later is taken from it
    // now as plain values.
    const ShareService service(m_context.database(), m_context.settings(), m_context.clock());
    const WhatsAppSender sender(m_platform.launcher, m_platform.share);
    const QString code = service.callingCode();
    const QString printed = service.printedNumberOf(voucher);
    SendSheet::Request request;
    request.title = QStringLiteral("Send bill");
    request.phone = phone;
    request.message = service.invoiceText(m->voucherId);
    // The callbacks run after this method has returned, so they hold copies of the sender, the
    // phone and the code.
    request.send = [sender, phone, code](const QString &text) { return sender.sendText(text, phone, code); };
    // The settings are copied when the sheet opens, while the orientation is read when the PDF is
    // asked for. The template test repeats the one in build(), so the sent pages follow the same
    // orientation rule as the shown ones.
    request.sendPdf = [this, sender, printed, settings = m_context.settings()] {
        const bool sizeWise =
            InvoiceTemplate::fromId(settings.value(QStringLiteral("invoice_template"))) == InvoiceTemplate::sizeMatrix;
        // The sheet waits on this promise; a page closed meanwhile drops it, which cancels what the sheet waits on.
        auto shared = std::make_shared<QPromise<void>>();
        shared->start();
        onResult(
            buildInvoicePdf(m_context.database(), settings, m->voucherId,
                            sizeWise ? m->orientation : InvoicePageOrientation()),
            this,
            [sender, printed, shared](const QByteArray &pdf) {
                try {
                    sender.sharePdf(pdf, invoicePdfNameFor(printed), QStringLiteral("Invoice ") + printed);
                } catch (...) {
                    // An error while sharing travels through the future to the sheet instead of
                    // escaping into the event loop. finish() still has to follow, or the sheet
                    // would wait on.
                    shared->setException(std::current_exception());
                }
                shared->finish();
            },
            [shared](std::exception_ptr error) {
                shared->setException(error);
                shared->finish();
            });
        return shared->future();
    };
    // Passes the new sheet on in the signal, as the page keeps no pointer to it.
    emit sheetOpened(showSendSheet(this, std::move(request)));
}
