#pragma once

#include "data/database/voucher_queries.h"
#include "features/vouchers/voucher_dialogs.h"

#include <QDate>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QWidget;
struct Account;
namespace auth {
class CurrentUser;
}

// What the payment and expense forms share.

// The forms' modal questions as one seam, so tests can answer them without windows.
struct MoneyFormDialogs
{
    // A day on the calendar (1 January 2020 to 1 January 2100); none when dismissed.
    std::function<std::optional<QDate>(QWidget *, const QDate &)> pickDate;
    std::function<std::optional<QString>(QWidget *, const ReasonPrompt &)> reason = promptReason;

    MoneyFormDialogs();
};

// Before an edit of a saved transaction is written: the reason the user gives, or none when they may not edit
// one (said in the message bar) or back out of the question. The form may be closed when none comes back.
std::optional<QString> editReasonFrom(QWidget *form, const auth::CurrentUser &user, const MoneyFormDialogs &dialogs);

// The signed-in user as the audit row names them ("Unknown" when nobody is signed in).
AuditUser auditUserOf(const auth::CurrentUser &user);

// The "Paid from" / "Received into" row: `caption` over the money-account dropdown ("moneyAccountField"), which
// `box` receives; choosing an account hands its id to `chosen`.
QWidget *makeMoneyAccountRow(const QString &caption, int topMargin, QComboBox *&box, QWidget *parent,
                             std::function<void(int64_t)> chosen);

// Fills the money-account dropdown by name and shows `chosen` (no choice when none).
void fillMoneyAccounts(QComboBox *box, const std::vector<Account> &accounts, std::optional<int64_t> chosen);
