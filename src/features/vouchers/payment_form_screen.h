#pragma once

#include "data/tables/accounts_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "features/common/form_page.h"
#include "features/vouchers/money_form_parts.h"
#include "services/vouchers/money_forms.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <vector>

class AmountField;
class BusyButton;
class CompanyContext;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Payment In (money received) and Payment Out (money paid), from or to a party or a ledger account that is
// not a party, new or edited. A payment names no invoice: it moves the party's balance by its amount. A new
// save closes the form with "Receipt #n saved — ₹…" (or "Payment #n…"); an edit asks for a reason first.
class PaymentFormScreen : public FormPage
{
    Q_OBJECT
public:
    PaymentFormScreen(CompanyContext &context, const QString &type, std::optional<int64_t> voucherId,
                      std::function<void()> close, MoneyFormDialogs dialogs = {}, QWidget *parent = nullptr);

    bool isIn() const { return m_type == QLatin1String("payment_in"); }
    bool isEditing() const { return m_voucherId.has_value(); }
    bool isReady() const { return !isEditing() || m_editLoaded; }
    const QDateTime &date() const { return m_date; }

    // The actions of the screen, public so that tests reach them the way the buttons do.
    void pickParty();
    void pickAccount();
    void pickDate();
    void save();
    void submit() override { save(); }

private:
    void buildForm();
    void load();
    void loadMoneyAccounts();
    void loadOtherAccounts(std::function<void()> then = {});
    void loadForEdit(int64_t voucherId);
    void setParty(const std::optional<Party> &party, std::optional<double> balance);
    void setAccount(const std::optional<Account> &account);
    void refresh();
    PaymentDraft draft() const;
    void saveNew(const PaymentDraft &draft);
    void saveEdit(const PaymentDraft &draft);

    CompanyContext &m_context;
    QString m_type;
    std::optional<int64_t> m_voucherId;
    MoneyFormDialogs m_dialogs;

    std::optional<Party> m_party;
    std::optional<Account> m_account;
    std::vector<Account> m_otherAccounts;
    QDateTime m_date;
    std::optional<double> m_partyBalance;
    std::vector<Account> m_moneyAccounts;
    std::optional<int64_t> m_moneyAccountId;
    bool m_editLoaded = false;
    std::optional<Voucher> m_saved;
    QString m_loadedPartyLabel;
    QString m_loadedAccountLabel;

    QPushButton *m_partyButton = nullptr;
    QLabel *m_balanceLine = nullptr;
    QPushButton *m_accountButton = nullptr;
    AmountField *m_amount = nullptr;
    QWidget *m_moneyRow = nullptr;
    QComboBox *m_moneyBox = nullptr;
    QPushButton *m_dateButton = nullptr;
    QLineEdit *m_notes = nullptr;
};
