#pragma once

#include "core/accounting/account_type.h"
#include "data/tables/accounts_table.h"
#include "features/common/form_page.h"
#include "features/common/routes.h"

#include <QMetaType>

#include <cstdint>
#include <functional>
#include <optional>

class AmountField;
class AppDatabase;
class BusyButton;
class FieldError;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;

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
    AccountFormScreen(AppDatabase &db, AccountFormInputs inputs, std::function<void()> close = {},
                      QWidget *parent = nullptr);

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

    AppDatabase &m_db;
    AccountFormInputs m_inputs;
    AccountType m_type = AccountType::expense;
    std::optional<int64_t> m_groupId;
    QString m_groupLabel;
    bool m_codeSuggested = false;
    bool m_typeLocked = false;
    bool m_isCash = false;

    QLineEdit *m_name = nullptr;
    FieldError *m_nameError = nullptr;
    QComboBox *m_typeBox = nullptr;
    QWidget *m_bankSwitchRow = nullptr;
    QCheckBox *m_bankSwitch = nullptr;
    QFrame *m_bankCard = nullptr;
    QLineEdit *m_bankName = nullptr;
    QLineEdit *m_bankAccountNo = nullptr;
    QLineEdit *m_ifsc = nullptr;
    QLineEdit *m_code = nullptr;
    FieldError *m_codeError = nullptr;
    QToolButton *m_groupButton = nullptr;
    QLabel *m_groupText = nullptr;
    QLabel *m_groupNote = nullptr;
    AmountField *m_opening = nullptr;
    QLabel *m_openingNote = nullptr;
    QCheckBox *m_active = nullptr;
};
