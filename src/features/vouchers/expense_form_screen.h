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
class PageStack;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// An expense (money spent on anything that is not stock) or other income, new or edited: one amount to one
// head with an optional GST at a fixed rate, paid from (received into) a money account at once or left owed
// to (by) a party. Saving closes the form without a message; an edit asks for a reason first.
class ExpenseFormScreen : public FormPage
{
    Q_OBJECT
public:
    ExpenseFormScreen(CompanyContext &context, PageStack &pages, const QString &type, std::optional<int64_t> voucherId,
                      std::function<void()> close, MoneyFormDialogs dialogs = {}, QWidget *parent = nullptr);

    bool isExpense() const { return m_type == QLatin1String("expense"); }
    bool isEditing() const { return m_voucherId.has_value(); }
    bool isReady() const { return m_loaded && (!isEditing() || m_editLoaded); }
    GstSplit split() const;
    const QDateTime &date() const { return m_date; }

    // The actions of the screen, public so that tests reach them the way the buttons do.
    void pickParty();
    void pickDate();
    void addHead();
    void save();
    void submit() override { save(); }

signals:
    // After a new save or a saved edit, just before the form closes.
    void saved();

private:
    void buildForm();
    void load(std::optional<int64_t> chooseHead = std::nullopt);
    void loadForEdit(int64_t voucherId);
    void refresh();
    void refreshSplit();
    ExpenseDraft draft() const;

    CompanyContext &m_context;
    PageStack &m_pages;
    QString m_type;
    std::optional<int64_t> m_voucherId;
    MoneyFormDialogs m_dialogs;

    QDateTime m_date;
    std::vector<Account> m_heads;
    std::vector<Account> m_moneyAccounts;
    std::optional<int64_t> m_headId;
    std::optional<int64_t> m_moneyAccountId;
    std::optional<Party> m_party;
    bool m_loaded = false;
    bool m_editLoaded = false;
    std::optional<Voucher> m_saved;
    QString m_loadedHeadLabel;
    QString m_loadedPartyLabel;

    AmountField *m_amount = nullptr;
    QComboBox *m_headBox = nullptr;
    QComboBox *m_rateBox = nullptr;
    QCheckBox *m_inclusive = nullptr;
    QFrame *m_splitCard = nullptr;
    QLabel *m_taxable = nullptr;
    QLabel *m_gst = nullptr;
    QLabel *m_total = nullptr;
    QCheckBox *m_credit = nullptr;
    QPushButton *m_partyButton = nullptr;
    QWidget *m_moneyRow = nullptr;
    QComboBox *m_moneyBox = nullptr;
    QPushButton *m_dateButton = nullptr;
    QLineEdit *m_notes = nullptr;
    BusyButton *m_saveButton = nullptr;
};
