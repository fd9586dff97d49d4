#include "features/vouchers/voucher_dialogs.h"

#include "core/invoice/numbering.h"
#include "features/common/dialogs.h"

std::optional<QString> promptReason(QWidget *parent, const ReasonPrompt &prompt)
{
    const std::optional<QString> reason =
        askReason(parent, prompt.title, QStringLiteral("Shown in this transaction's edit history."), prompt.actionLabel,
                  QStringLiteral("Reason"), QStringLiteral("e.g. Customer returned one item"));
    if (!reason || reason->trimmed().isEmpty())
        return std::nullopt;
    return reason->trimmed();
}

bool confirmAction(QWidget *parent, const ConfirmPrompt &prompt)
{
    return confirm(parent, prompt.title, prompt.message, QStringLiteral("Cancel it"), true);
}

ConfirmPrompt cancelConfirmPrompt(const QString &type, int64_t number)
{
    return {QStringLiteral("Cancel ") + VoucherTypeDefaults::titleFor(type) + QStringLiteral(" #") +
                QString::number(number) + QStringLiteral("?"),
            QStringLiteral("It stays in the Daybook and keeps its number — nothing is ever renumbered — but it will "
                           "no longer count in any balance, stock or tax figure.")};
}

ReasonPrompt cancelReasonPrompt()
{
    return {QStringLiteral("Cancel transaction"), QStringLiteral("Reason for cancelling")};
}

ReasonPrompt editReasonPrompt()
{
    return {QStringLiteral("Save changes"), QStringLiteral("Reason for this edit")};
}
