#include "features/vouchers/voucher_actions_menu.h"
#include "core/platform/clock.h"

#include "core/auth/user_role.h"
#include "data/database/settings_queries.h"
#include "data/database/voucher_queries.h"
#include "data/tables/vouchers_table.h"
#include "features/common/company_context.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"
#include "features/vouchers/edit_history_screen.h"
#include "services/auth/current_user.h"

#include <QMenu>
#include <QVariantMap>

VoucherActionsMenu::VoucherActionsMenu(Services services, int64_t voucherId, std::function<void()> onChanged,
                                       QWidget *parent)
    : QToolButton(parent), m_services(std::move(services)), m_voucherId(voucherId), m_onChanged(std::move(onChanged)),
      m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("voucherActionsButton"));
    m_menu->setObjectName(QStringLiteral("voucherActionsMenu"));
    setMenu(m_menu);
    setPopupMode(QToolButton::InstantPopup);
    // The dots say "more" already; the style's menu arrow beside them would only crowd the title row.
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    setToolTip(QStringLiteral("More"));
    setAutoRaise(true);
    setGlyphIcon(this, Glyph::more, 24, QPalette::ButtonText);
    setVisible(false);
    // The cancel prompt names a sale by its printed number, which the invoice prefix decides.
    m_settingsWatch =
        watchSettings(m_services.context.database(), this, [this](const SettingsMap &map) { m_settings = map; });
    reload();
}

std::optional<Route> VoucherActionsMenu::editFormFor(const QString &type, std::optional<int64_t> voucherId)
{
    if (type == QLatin1String("sale") || type == QLatin1String("purchase") || type == QLatin1String("sales_return") || type == QLatin1String("purchase_return"))
        return route::VoucherForm{.type = type, .voucherId = voucherId};
    if (type == QLatin1String("payment_in") || type == QLatin1String("payment_out"))
        return route::PaymentForm{type, voucherId};
    if (type == QLatin1String("expense") || type == QLatin1String("income"))
        return route::ExpenseForm{type, voucherId};
    return std::nullopt;
}

void VoucherActionsMenu::reload()
{
    onResult(
        voucherById(m_services.context.database(), m_voucherId), this, [this](const std::optional<Voucher> &v) { build(v); },
        [this](std::exception_ptr) { build(std::nullopt); });
}

void VoucherActionsMenu::build(const std::optional<Voucher> &voucher)
{
    m_menu->clear();
    m_loaded = voucher.has_value();
    setVisible(m_loaded);
    if (!voucher)
        return;
    m_type = voucher->type;
    m_number = voucher->number;
    m_docNo = voucher->docNo;
    const bool cancelled = voucher->status == QLatin1String("cancelled");
    const auto add = [this](const char *text, const char *value) {
        QAction *action = m_menu->addAction(QString::fromUtf8(text));
        action->setObjectName(QStringLiteral("action_") + QString::fromLatin1(value));
        action->setData(QString::fromLatin1(value));
        connect(action, &QAction::triggered, this, [this, v = QString::fromLatin1(value)] { choose(v); });
    };
    if (!cancelled && editFormFor(m_type))
        add("Edit", "edit");
    if (!cancelled)
        add("Cancel", "cancel");
    add("Edit history", "history");
}

QStringList VoucherActionsMenu::entries() const
{
    QStringList values;
    for (const QAction *a : m_menu->actions())
        values << a->data().toString();
    return values;
}

void VoucherActionsMenu::choose(const QString &value)
{
    if (!m_loaded)
        return;
    if (value == QLatin1String("edit"))
        edit();
    else if (value == QLatin1String("cancel"))
        cancel();
    else if (value == QLatin1String("history"))
        history();
}

void VoucherActionsMenu::edit()
{
    if (!m_services.context.currentUser().can(auth::Permission::editVoucher)) {
        showMessage(this, QStringLiteral("Only the owner can edit a saved transaction"), 4000);
        return;
    }
    const std::optional<Route> form = editFormFor(m_type, m_voucherId);
    if (!form)
        return;
    QWidget *page = m_services.pages.open(*form);
    if (page)
        connect(page, &QObject::destroyed, this, [this] {
            if (m_onChanged)
                m_onChanged();
        });
}

void VoucherActionsMenu::cancel()
{
    if (!m_services.context.currentUser().can(auth::Permission::cancelVoucher)) {
        showMessage(this, QStringLiteral("Only the owner can cancel a transaction"), 4000);
        return;
    }
    if (!m_services.dialogs.confirm(window(), cancelConfirmPrompt(cancelledVoucherName(m_type, m_number, m_docNo, m_settings))))
        return;
    const std::optional<QString> reason = m_services.dialogs.reason(window(), cancelReasonPrompt());
    if (!reason)
        return;
    AuditUser who;
    if (const auto &u = m_services.context.currentUser().user()) {
        who.id = u->id;
        who.name = u->displayName;
    }
    onResult(
        cancelVoucher(m_services.context.database(), m_services.context.clock(), who, *reason, m_voucherId), this,
        [this](bool) {
            reload();
            if (m_onChanged)
                m_onChanged();
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::cancel, error)); });
}

void VoucherActionsMenu::history()
{
    m_services.pages.push(new EditHistoryScreen(m_services.context, m_voucherId, m_services.pages));
}
