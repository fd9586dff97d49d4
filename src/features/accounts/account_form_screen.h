#pragma once

#include "core/accounting/account_type.h"
#include "core/accounting/records.h"
#include "features/common/form_page.h"
#include "features/common/routes.h"

#include <QMetaType>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CompanyContext;

// What the account form opens with: its route.
using AccountFormInputs = route::AccountForm;
Q_DECLARE_METATYPE(AccountFormInputs)

// Adds or edits one ledger account: name, type, code, group, opening balance, the active flag and, for an
// asset, the bank-ledger flag with the bank's details. A new account's code is suggested from its type's
// series. Saving writes the account and its opening entry, then emits `saved` with the account as stored
// and closes; a refused save names the field, and a code already in use is said at the bottom.
class AccountFormScreen : public FormPage
{
    Q_OBJECT
public:
    AccountFormScreen(CompanyContext &context, AccountFormInputs inputs, std::function<void()> close = {},
                      QWidget *parent = nullptr);
    ~AccountFormScreen() override;

    // The 31 banks the bank name picker offers, in its order.
    static const QStringList &commonBanks();

    void submit() override;

signals:
    void saved(const Account &account);

protected:
    // A change of theme recolours the group field's "No group" text.
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void setType(AccountType type, bool byUser);
    void updateTypeDependents();
    void _suggestCode();
    void _pickGroup();
    void _pickBankName();
    void setGroupLabel(const QString &label);
    void clearErrors();

    struct Parts;
    std::unique_ptr<Parts> m;
};
