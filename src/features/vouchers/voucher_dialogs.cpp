/*
 * Supplies the wording and the default dialogs for cancelling a voucher and for giving a reason. A
 * cancellation first builds the voucher's name, puts it into the confirm prompt, and then asks for
 * the reason; an edit has its own reason prompt.
 */
#include "features/vouchers/voucher_dialogs.h"

#include "core/invoice/numbering.h"
#include "features/common/dialogs.h"

std::optional<QString> promptReason(QWidget *parent, const ReasonPrompt &prompt)
{
    const std::optional<QString> reason =
        askReason(parent, prompt.title, QStringLiteral("Shown in this transaction's edit history."), prompt.actionLabel,
                  QStringLiteral("Reason"), QStringLiteral("e.g. Customer returned one item"));
    // A blank reason counts as a dismissal, so callers only have to test for none.
    if (!reason || reason->trimmed().isEmpty())
        return std::nullopt;
    return reason->trimmed();
}

bool confirmAction(QWidget *parent, const ConfirmPrompt &prompt)
{
    // The button that backs out must not read "Cancel" beside the one that cancels the voucher.
    return confirm(parent, prompt.title, prompt.message, QStringLiteral("Cancel it"), true, QStringLiteral("Back"));
}

QString cancelledVoucherName(const QString &type, int64_t number, const std::optional<QString> &docNo,
                             const QMap<QString, QString> &settings)
{
    // Only a sale's name depends on the settings, through its printed number.
    if (type == QLatin1String("sale"))
        return VoucherTypeDefaults::titleFor(type) + QLatin1Char(' ') +
               printedNumber(type, number, docNo, settings);
    return listedVoucherName(type, number, docNo);
}

ConfirmPrompt cancelConfirmPrompt(const QString &voucherName)
{
    return {QStringLiteral("Cancel ") + voucherName + QStringLiteral("?"),
            QStringLiteral("It stays in the Daybook and keeps its number — nothing is ever renumbered — but it will "
                           "no longer count in any balance, stock or tax figure.")};
}

ReasonPrompt cancelReasonPrompt()
{
    // The fields are filled by position: the button's label first, then the title.
    return {QStringLiteral("Cancel transaction"), QStringLiteral("Reason for cancelling")};
}

ReasonPrompt editReasonPrompt()
{
    return {QStringLiteral("Save changes"), QStringLiteral("Reason for this edit")};
}
