#pragma once

#include "data/database/vouchers/money_voucher_queries.h"
#include "data/database/vouchers/voucher_queries.h"
#include "features/common/form_page.h"
#include "features/vouchers/voucher_dialogs.h"

#include <QDate>
#include <QDateTime>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AmountField;
class CompanyContext;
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

// What a save writes, made from the form's fields when it is saved.
struct MoneyVoucherWrite
{
    // Why the fields cannot be saved, said in the message bar; none when they can.
    std::optional<QString> refusal;
    // The voucher's rows, new or edited.
    VouchersChanges row;
    // What an edit changed, for the voucher's history.
    nlohmann::ordered_json changes;
    // After the write, just before the form closes: the new voucher, none after an edit.
    std::function<void(const std::optional<SavedMoneyVoucher> &)> written;
};

// The draft flow of the payment and expense forms, new or edited: the voucher type, the voucher being edited
// and the date; the read of that voucher ("This transaction no longer exists" closes the form); and the save.
// Saving does nothing before the values are in or while a save runs, shows the amount's message or the
// refusal, asks an edit's reason, keeps the button busy while the write runs, says a failure on the form, and
// closes the form after the write.
class MoneyFormPage : public FormPage
{
    Q_OBJECT
public:
    ~MoneyFormPage() override;

    bool isEditing() const;
    // The values are in (for an edit, the voucher's); a save waits for them.
    virtual bool isReady() const;
    const QDateTime &date() const;

    // The actions of the form, public so that tests reach them the way the buttons do.
    void pickDate();
    void save();
    void submit() override { save(); }

protected:
    MoneyFormPage(CompanyContext &context, const QString &type, std::optional<int64_t> voucherId,
                  std::function<void()> close, MoneyFormDialogs dialogs, QWidget *parent);

    CompanyContext &context() const;
    const QString &type() const;
    // The voucher an edit started from, once read.
    const Voucher &savedVoucher() const;

    // Names `load` as what Retry runs and runs it; a new form shows at once, an edited one waits for its row.
    void start(const std::function<void()> &load);
    // Reads the voucher being edited (on `channel`) into `apply`, which calls `editReady` once its values are in.
    void loadSaved(std::function<void(const SavedMoneyVoucherRows &)> apply, int channel = 0);
    void editReady();
    bool editLoaded() const;

    // The foot of the form: the money account row (`moneyCaption`, "Paid from" or "Received into"), the date row
    // and the note field (`noteCaption`, with `notePlaceholder` when given).
    void addMoneyDateAndNote(const QString &moneyCaption, int moneyTopMargin, const QString &noteCaption,
                             const QString &notePlaceholder = {});
    // The money accounts as read; a new form starts on the first.
    void setMoneyAccounts(const std::vector<Account> &accounts);
    // Shows the money row (when `moneyShown` and there are accounts), the chosen account and the date again.
    void showMoneyAndDate(bool moneyShown = true);
    // What every draft takes from the form: its type, date, money account (none without accounts), note and the
    // user who records it.
    template <class Draft> void fillDraft(Draft &d) const
    {
        d.type = type();
        d.date = date();
        d.moneyAccountId = chosenMoneyAccount();
        d.notes = noteText();
        d.createdBy = recorderId();
    }

    // The amount field, which must read before anything is saved.
    virtual AmountField *amountField() const = 0;
    // What a save writes from the fields as they are.
    virtual MoneyVoucherWrite write() = 0;
    // Shows the values again (after the date or the loaded voucher changed them).
    virtual void refresh() = 0;

private:
    std::optional<int64_t> chosenMoneyAccount() const;
    QString noteText() const;
    std::optional<int64_t> recorderId() const;

    struct Flow;
    std::unique_ptr<Flow> m_flow;
};
