#include "features/vouchers/payment_form_screen.h"

#include "core/format/format.h"
#include "core/invoice/numbering.h"
#include "core/platform/clock.h"
#include "data/database/app_database.h"
#include "data/database/invoice_form_queries.h"
#include "data/database/money_voucher_queries.h"
#include "data/database/party_queries.h"
#include "data/database/voucher_queries.h"
#include "data/tables/voucher_lines_table.h"
#include "features/accounts/entry_form_parts.h"
#include "features/common/amount_field.h"
#include "features/common/busy_button.h"
#include "features/common/company_context.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/pickers.h"
#include "services/auth/current_user.h"
#include "services/vouchers/money_forms.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The page's reads, each on its own channel: a newer read of one list does not drop another's.
enum LoadChannel
{
    kMoneyAccounts,
    kOtherAccounts,
    kVoucher,
};

} // namespace

PaymentFormScreen::PaymentFormScreen(CompanyContext &context, const QString &type, std::optional<int64_t> voucherId,
                                     std::function<void()> close, MoneyFormDialogs dialogs, QWidget *parent)
    : FormPage(QString(), std::move(close), parent), m_context(context), m_type(type), m_voucherId(voucherId),
      m_dialogs(std::move(dialogs)), m_date(context.clock().now())
{
    setObjectName(QStringLiteral("paymentFormScreen"));
    const QString typeTitle = VoucherTypeDefaults::titleFor(m_type);
    setTitle(isEditing() ? QStringLiteral("Edit ") + typeTitle : typeTitle);
    buildForm();
    setLoader([this] { load(); });
    // A new form is there at once; an edited one waits for its row.
    if (!isEditing())
        showContent();
    load();
    refresh();
}

void PaymentFormScreen::load()
{
    loadMoneyAccounts();
    loadOtherAccounts();
    if (m_voucherId)
        loadForEdit(*m_voucherId);
}

void PaymentFormScreen::buildForm()
{
    const QString typeTitle = VoucherTypeDefaults::titleFor(m_type);
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();

    m_partyButton = makePickButton(QStringLiteral("partyButton"), Glyph::person, form);
    connect(m_partyButton, &QPushButton::clicked, this, [this] { pickParty(); });
    column->addWidget(m_partyButton);
    m_balanceLine = plainLabel(QStringLiteral("balanceLine"), form);
    column->addWidget(m_balanceLine);

    auto *orRow = new QHBoxLayout;
    orRow->addWidget(makeRule(form), 1);
    QLabel *orText = plainLabel(QStringLiteral("orText"), form, "secondary");
    orText->setText(QStringLiteral("or"));
    orRow->addWidget(orText);
    orRow->addWidget(makeRule(form), 1);
    column->addLayout(orRow);

    m_accountButton = makePickButton(QStringLiteral("accountButton"), Glyph::book, form);
    connect(m_accountButton, &QPushButton::clicked, this, [this] { pickAccount(); });
    column->addWidget(m_accountButton);
    column->addWidget(makeSmallNote(QStringLiteral("accountHint"),
                                    QStringLiteral("Use this for capital introduced, an owner's drawing, a transfer, "
                                                   "or anything that isn't a customer/supplier bill."),
                                    form));

    column->addSpacing(8);
    column->addWidget(makeFieldCaption(QStringLiteral("Amount *"), form));
    m_amount = AmountField::make(AmountField::Kind::money, QStringLiteral("amountField"), form);
    column->addWidget(m_amount->row());

    m_moneyRow = makeMoneyAccountRow(isIn() ? QStringLiteral("Received into") : QStringLiteral("Paid from"), 6, m_moneyBox, form,
                                     [this](int64_t id) { m_moneyAccountId = id; });
    column->addWidget(m_moneyRow);

    column->addSpacing(6);
    m_dateButton = addDateRow(column, QStringLiteral("dateButton"), form);
    connect(m_dateButton, &QPushButton::clicked, this, [this] { pickDate(); });

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("Notes (cash / UPI / bank)"), form));
    m_notes = makeTextField(form, QStringLiteral("notesField"));
    column->addWidget(m_notes);

    addSaveButton(isEditing() ? QStringLiteral("Save changes") : QStringLiteral("Record ") + typeTitle);
    setFirstField(m_amount);
}

void PaymentFormScreen::loadMoneyAccounts()
{
    Page::load(
        invoiceform::moneyAccounts(m_context.database()),
        [this](const std::vector<Account> &accounts) {
            m_moneyAccounts = accounts;
            // A new payment starts on the first money account; an edited one keeps its own (or none).
            if (!isEditing() && !m_moneyAccountId && !accounts.empty())
                m_moneyAccountId = accounts.front().id;
            refresh();
            if (!isEditing())
                ready();
        },
        kMoneyAccounts);
}

void PaymentFormScreen::loadOtherAccounts(std::function<void()> then)
{
    Page::load(
        paymentLedgerAccounts(m_context.database()),
        [this, then](const std::vector<Account> &accounts) {
            m_otherAccounts = accounts;
            if (then)
                then();
        },
        kOtherAccounts);
}

void PaymentFormScreen::loadForEdit(int64_t voucherId)
{
    Page::load(loadMoneyVoucher(m_context.database(), voucherId),
              [this](const std::optional<SavedMoneyVoucherRows> &rows) {
                  if (!rows) {
                      showMessage(this, QStringLiteral("This transaction no longer exists"));
                      finish();
                      return;
                  }
                  const auto apply = [this, rows = *rows](std::optional<double> balance) {
                      m_saved = rows.voucher;
                      const std::optional<Account> account =
                          rows.voucher.partyId ? std::nullopt : rows.account;
                      setParty(rows.party, balance);
                      m_account = account;
                      m_date = rows.voucher.date;
                      m_amount->setValue(rows.voucher.total);
                      m_notes->setText(rows.voucher.notes.value_or(QString()));
                      m_moneyAccountId = rows.voucher.paymentAccountId;
                      m_loadedPartyLabel = rows.party ? rows.party->name : QString();
                      m_loadedAccountLabel = account ? account->name : QString();
                      m_editLoaded = true;
                      refresh();
                      ready();
                  };
                  if (rows->party)
                      partyBalance(m_context.database(), rows->party->id)
                          .then(this, [apply](double balance) { apply(balance); })
                          .onFailed(this, [apply](const std::exception &) { apply(std::nullopt); });
                  else
                      apply(std::nullopt);
              },
              kVoucher);
}

void PaymentFormScreen::setParty(const std::optional<Party> &party, std::optional<double> balance)
{
    m_party = party;
    m_partyBalance = party ? balance : std::nullopt;
    if (party)
        m_account.reset();
    refresh();
}

void PaymentFormScreen::setAccount(const std::optional<Account> &account)
{
    m_account = account;
    if (account) {
        m_party.reset();
        m_partyBalance.reset();
    }
    refresh();
}

void PaymentFormScreen::pickParty()
{
    QPointer<PaymentFormScreen> self(this);
    ::pickParty(this, m_context.database())
        .then(this, [this, self](const std::optional<Party> &party) {
            if (!self || !party)
                return;
            partyBalance(m_context.database(), party->id)
                .then(this, [this, party](double balance) { setParty(party, balance); })
                .onFailed(this, [this, party](const std::exception &) { setParty(party, std::nullopt); });
        })
        .onFailed(this, [this](const std::exception &e) { showMessage(this, errorText(FailedAction::load, e)); });
}

void PaymentFormScreen::pickAccount()
{
    const auto offer = [this] {
        pickFromList<Account>(
            this, QStringLiteral("Select ledger account"), m_otherAccounts, [](const Account &a) { return a.name; },
            [](const Account &a) { return a.groupName.value_or(QString()); },
            QStringLiteral("No ledger accounts — add one in the Chart of Accounts"))
            .then(this, [this](const std::optional<Account> &account) {
                if (account)
                    setAccount(account);
            });
    };
    if (m_otherAccounts.empty())
        loadOtherAccounts(offer);
    else
        offer();
}

void PaymentFormScreen::pickDate()
{
    if (const std::optional<QDate> day = m_dialogs.pickDate(this, m_date.date())) {
        m_date = day->startOfDay();
        refresh();
    }
}

void PaymentFormScreen::refresh()
{
    m_partyButton->setText(m_party ? m_party->name : QStringLiteral("Select party"));
    m_accountButton->setText(m_account ? m_account->name
                                       : QStringLiteral("Not against a party — pick a ledger account"));
    if (m_party && m_partyBalance) {
        const BalanceLine line = balanceLine(*m_partyBalance);
        m_balanceLine->setText(line.text);
        m_balanceLine->setProperty("role", line.toCollect ? "success" : "error");
        m_balanceLine->style()->unpolish(m_balanceLine);
        m_balanceLine->style()->polish(m_balanceLine);
        m_balanceLine->show();
    } else {
        m_balanceLine->hide();
    }
    m_moneyRow->setVisible(!m_moneyAccounts.empty());
    fillMoneyAccounts(m_moneyBox, m_moneyAccounts, m_moneyAccountId);
    showDateOn(m_dateButton, m_date);
}

PaymentDraft PaymentFormScreen::draft() const
{
    PaymentDraft d;
    d.type = m_type;
    d.date = m_date;
    if (m_party) {
        d.partyId = m_party->id;
        d.partyName = m_party->name;
    }
    if (m_account) {
        d.accountId = m_account->id;
        d.accountName = m_account->name;
    }
    d.amount = m_amount->value();
    d.moneyAccountId = m_moneyAccounts.empty() ? std::nullopt : m_moneyAccountId;
    d.notes = m_notes->text();
    if (const auto &user = m_context.currentUser().user())
        d.createdBy = user->id;
    return d;
}

void PaymentFormScreen::save()
{
    if (!isReady() || isBusy() || !m_amount->accept())
        return;
    const PaymentDraft d = draft();
    if (const auto refusal = paymentRefusal(d.partyId.has_value(), d.accountId.has_value(), d.amount)) {
        showMessage(this, *refusal, 4000);
        return;
    }
    if (isEditing())
        saveEdit(d);
    else
        saveNew(d);
}

void PaymentFormScreen::saveNew(const PaymentDraft &d)
{
    setBusy(true);
    saveMoneyVoucher(m_context.database(), paymentRow(d))
        .then(this,
              [this, amount = d.amount](const SavedMoneyVoucher &saved) {
                  showMessage(this,
                              (isIn() ? QStringLiteral("Receipt #") : QStringLiteral("Payment #")) +
                                  QString::number(saved.number) + QStringLiteral(" saved — ") + inr(amount),
                              2000);
                  finish();
              })
        .onFailed(this, [this](const std::exception &) { saveFailed(std::current_exception()); });
}

void PaymentFormScreen::saveEdit(const PaymentDraft &d)
{
    const std::optional<QString> reason = editReasonFrom(this, m_context.currentUser(), m_dialogs);
    if (!reason)
        return;
    const nlohmann::ordered_json changes = paymentChanges(*m_saved, m_loadedPartyLabel, m_loadedAccountLabel, d);
    setBusy(true);
    editVoucher(m_context.database(), changes, auditUserOf(m_context.currentUser()), paymentEditRow(d), {}, *reason,
                *m_voucherId)
        .then(this,
              [this] {
                  showMessage(this, QStringLiteral("Changes saved"), 4000);
                  finish();
              })
        .onFailed(this, [this](const std::exception &) { saveFailed(std::current_exception()); });
}
