#pragma once

#include <QMap>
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
// "Back" answers false, the red "Cancel it" true; closing the dialog answers false.
bool confirmAction(QWidget *parent, const ConfirmPrompt &prompt);

// The two dialogs as one seam, so screens can be driven without modal loops.
struct VoucherDialogs
{
    std::function<bool(QWidget *, const ConfirmPrompt &)> confirm = confirmAction;
    std::function<std::optional<QString>(QWidget *, const ReasonPrompt &)> reason = promptReason;
};

// The texts of cancelling a posting voucher, named as it is printed and listed ("Cancel Sale SGT/-102?").
ConfirmPrompt cancelConfirmPrompt(const QString &voucherName);
// How the cancel prompt names a voucher: a sale by "Sale" and its printed number under the company's
// settings, any other type as lists name it ("Payment In #3").
QString cancelledVoucherName(const QString &type, int64_t number, const std::optional<QString> &docNo,
                             const QMap<QString, QString> &settings);
ReasonPrompt cancelReasonPrompt();
ReasonPrompt editReasonPrompt();
