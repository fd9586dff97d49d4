/*
 * Runs the "more" button of a saved voucher and the edit and cancel steps that other voucher menus
 * can share. A read of the voucher feeds `build`, which keeps a copy and shows the entries that
 * fit its status and type; a chosen entry goes through `choose`, which works from that copy. The
 * free functions test the user's right first, and cancelling then passes two dialogs before the
 * write. After a cancellation the button reads its voucher again and tells its owner, while an
 * edit tells the owner once the form page is destroyed.
 */
#include "features/vouchers/voucher_actions_menu.h"

#include "core/auth/user_role.h"
#include "core/platform/clock.h"
#include "data/database/vouchers/voucher_queries.h"
#include "features/common/company_context.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"
#include "features/vouchers/money_form_parts.h"
#include "services/auth/current_user.h"

#include <QMenu>
#include <QPointer>

namespace voucheractions {

QWidget *edit(QWidget *from, CompanyContext &context, PageStack &pages, const Voucher &voucher)
{
    if (!context.currentUser().can(auth::Permission::editVoucher)) {
        showMessage(from, QStringLiteral("Only the owner can edit a saved transaction"), 4000);
        return nullptr;
    }
    // A type without an edit form gives no route, so the caller gets a null page and no message is
    // shown.
    const std::optional<Route> form = VoucherActionsMenu::editFormFor(voucher.type, voucher.id);
    return form ? pages.open(*form) : nullptr;
}

void cancel(QWidget *from, CompanyContext &context, const VoucherDialogs &dialogs, const Voucher &voucher,
            std::function<void()> cancelled)
{
    if (!context.currentUser().can(auth::Permission::cancelVoucher)) {
        showMessage(from, QStringLiteral("Only the owner can cancel a transaction"), 4000);
        return;
    }
    // The dialogs can run their own event loop, in which `from` may be deleted. The guard is
    // therefore tested after each dialog, before `from` is used again.
    const QPointer<QWidget> alive(from);
    const QString name = cancelledVoucherName(voucher.type, voucher.number, voucher.docNo, context.settings());
    if (!dialogs.confirm(from->window(), cancelConfirmPrompt(name)) || !alive)
        return;
    // The reason is asked only after the confirmation, and dismissing it still stops the
    // cancellation, as nothing has been written yet.
    const std::optional<QString> reason = dialogs.reason(from->window(), cancelReasonPrompt());
    if (!alive || !reason)
        return;
    onResult(
        cancelVoucher(context.database(), context.clock(), auditUserOf(context.currentUser()), *reason, voucher.id),
        from, [cancelled = std::move(cancelled)](bool) { cancelled(); },
        [from](std::exception_ptr error) { showMessage(from, errorText(FailedAction::cancel, error)); });
}

} // namespace voucheractions

namespace {

// The value serves twice: as the action's data, which `choose` receives, and in its object name,
// so "edit" gives "action_edit". Entries start hidden until a read has shown what applies.
QAction *_menuEntry(QMenu *menu, const char *text, const char *value)
{
    QAction *action = menu->addAction(QString::fromUtf8(text));
    action->setObjectName(QStringLiteral("action_") + QString::fromLatin1(value));
    action->setData(QString::fromLatin1(value));
    action->setVisible(false);
    return action;
}

} // namespace

VoucherActionsMenu::VoucherActionsMenu(Services services, int64_t voucherId, std::function<void()> onChanged,
                                       QWidget *parent)
    : QToolButton(parent), m_services(std::move(services)), m_voucherId(voucherId), m_onChanged(std::move(onChanged)),
      m_menu(new QMenu(this)), m_edit(_menuEntry(m_menu, "Edit", "edit")), m_cancel(_menuEntry(m_menu, "Cancel", "cancel")),
      m_history(_menuEntry(m_menu, "Edit history", "history"))
{
    setObjectName(QStringLiteral("voucherActionsButton"));
    m_menu->setObjectName(QStringLiteral("voucherActionsMenu"));
    setMenu(m_menu);
    for (QAction *action : m_menu->actions())
        connect(action, &QAction::triggered, this, [this, action] { choose(action->data().toString()); });
    setPopupMode(QToolButton::InstantPopup);
    // The dots say "more" already; the style's menu arrow beside them would only crowd the title row.
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    setToolTip(QStringLiteral("More"));
    setAutoRaise(true);
    setGlyphIcon(this, Glyph::more, 24, QPalette::ButtonText);
    setVisible(false);
    // The button was hidden just above, and the answer to this read is what first shows it.
    reload();
}

VoucherActionsMenu::~VoucherActionsMenu() = default;

// The types fall into three form families that share a route each. The nullopt for any other type
// is also what hides the Edit entry in `build`.
std::optional<Route> VoucherActionsMenu::editFormFor(const QString &type, std::optional<int64_t> voucherId)
{
    if (type == QLatin1String("sale") || type == QLatin1String("purchase") || type == QLatin1String("sales_return") ||
        type == QLatin1String("purchase_return"))
        return route::VoucherForm{.type = type, .voucherId = voucherId};
    if (type == QLatin1String("payment_in") || type == QLatin1String("payment_out"))
        return route::PaymentForm{type, voucherId};
    if (type == QLatin1String("expense") || type == QLatin1String("income"))
        return route::ExpenseForm{type, voucherId};
    return std::nullopt;
}

void VoucherActionsMenu::reload()
{
    // A failed read is treated like a voucher that does not exist: the button hides and the kept
    // copy is dropped.
    onResult(
        voucherById(m_services.context.database(), m_voucherId), this,
        [this](const std::optional<Voucher> &v) { build(v); },
        [this](std::exception_ptr) { build(std::nullopt); });
}

void VoucherActionsMenu::build(const std::optional<Voucher> &voucher)
{
    m_voucher = voucher ? std::make_unique<Voucher>(*voucher) : nullptr;
    setVisible(voucher.has_value());
    const bool live = voucher && voucher->status != QLatin1String("cancelled");
    // `live` is tested first because it is false without a voucher, which keeps `voucher->type`
    // from being read on an empty optional.
    m_edit->setVisible(live && editFormFor(voucher->type));
    m_cancel->setVisible(live);
    m_history->setVisible(voucher.has_value());
}

QStringList VoucherActionsMenu::entries() const
{
    QStringList values;
    // An action's visibility is its own flag, so this answers correctly while the menu is closed.
    for (const QAction *a : m_menu->actions())
        if (a->isVisible())
            values << a->data().toString();
    return values;
}

void VoucherActionsMenu::choose(const QString &value)
{
    if (!m_voucher)
        return;
    // A copy: a read arriving while the cancel's dialogs wait replaces m_voucher.
    const Voucher voucher = *m_voucher;
    if (value == QLatin1String("edit")) {
        // The page reports no result here; its destruction is the signal, so `changed` also runs
        // when the form was closed without saving.
        if (QWidget *page = voucheractions::edit(this, m_services.context, m_services.pages, voucher))
            connect(page, &QObject::destroyed, this, [this] { changed(); });
    } else if (value == QLatin1String("cancel")) {
        voucheractions::cancel(this, m_services.context, m_services.dialogs, voucher, [this] {
            reload();
            changed();
        });
    } else if (value == QLatin1String("history")) {
        // History needs no right and stays open to cancelled vouchers.
        m_services.pages.open(route::EditHistory{m_voucherId});
    }
}

void VoucherActionsMenu::changed()
{
    if (m_onChanged)
        m_onChanged();
}
