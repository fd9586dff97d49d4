#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The texts of the reason dialog that every edit and cancellation asks for.
struct ReasonPrompt
{
    QString actionLabel; // the confirming button: "Cancel transaction", "Save changes"
    QString title;       // "Reason for cancelling", "Reason for this edit"
};

// The texts of the confirmation before a cancellation.
struct ConfirmPrompt
{
    QString title;
    QString message;
};

// Asks for the reason shown in the edit history; the trimmed reason, or none when dismissed. A blank reason
// cannot be submitted.
std::optional<QString> promptReason(QWidget *parent, const ReasonPrompt &prompt);
// "Cancel" answers false, the red "Cancel it" true; closing the dialog answers false.
bool confirmAction(QWidget *parent, const ConfirmPrompt &prompt);

// The two dialogs as one seam, so screens can be driven without modal loops.
struct VoucherDialogs
{
    std::function<bool(QWidget *, const ConfirmPrompt &)> confirm = confirmAction;
    std::function<std::optional<QString>(QWidget *, const ReasonPrompt &)> reason = promptReason;
};

// The texts of cancelling a posting voucher of the given type and number ("Cancel Sale #45?").
ConfirmPrompt cancelConfirmPrompt(const QString &type, int64_t number);
ReasonPrompt cancelReasonPrompt();
ReasonPrompt editReasonPrompt();
