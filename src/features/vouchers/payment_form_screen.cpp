/*
 * Records money received or paid against either a party or a ledger account. The constructor
 * builds the widgets, starts the reads and then refreshes; from then on the choices live in Parts,
 * and setParty and setAccount change them and call refresh to redraw the form. An edit fills the
 * same state from its saved voucher and the party's balance before the form counts as ready. The
 * base page's save calls write, which turns the state into a draft, and the draft into the rows
 * and the closing message.
 */
#include "features/vouchers/payment_form_screen.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/invoice/numbering.h"
#include "core/platform/clock.h"
#include "core/vouchers/records.h"
#include "data/database/parties/party_queries.h"
#include "data/database/vouchers/invoice_form_queries.h"
#include "data/database/vouchers/money_voucher_queries.h"
#include "data/database/vouchers/voucher_queries.h"
#include "features/common/entry_form_parts.h"
#include "features/common/amount_field.h"
#include "features/common/busy_button.h"
#include "features/common/company_context.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/pickers.h"
#include "features/common/when_done.h"
#include "services/auth/current_user.h"
#include "services/vouchers/money_forms.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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

// party and account exclude each other: setParty and setAccount each clear the other when given a
// value. Both may be none, which write leaves to paymentRefusal.
struct PaymentFormScreen::Parts
{
    std::optional<Party> party;
    std::optional<Account> account;
    std::vector<Account> otherAccounts;
    std::optional<double> partyBalance;
    // The names as loaded, which paymentChanges gets beside the draft to describe an edit; later
    // picks leave them alone.
    QString loadedPartyLabel;
    QString loadedAccountLabel;
    QPushButton *partyButton = nullptr;
    QLabel *balanceLine = nullptr;
    QPushButton *accountButton = nullptr;
    AmountField *amount = nullptr;
};

PaymentFormScreen::PaymentFormScreen(CompanyContext &context, const QString &type, std::optional<int64_t> voucherId,
                                     std::function<void()> close, MoneyFormDialogs dialogs, QWidget *parent)
    : MoneyFormPage(context, type, voucherId, std::move(close), std::move(dialogs), parent),
      m(std::make_unique<Parts>())
{
    setObjectName(QStringLiteral("paymentFormScreen"));
    const QString typeTitle = VoucherTypeDefaults::titleFor(type);
    setTitle(isEditing() ? QStringLiteral("Edit ") + typeTitle : typeTitle);
    // The widgets must exist before start and refresh, which write to them through Parts.
    buildForm();
    start([this] { load(); });
    refresh();
}

PaymentFormScreen::~PaymentFormScreen()
{
    // Runs while m still exists; left to QWidget's own destructor, the child widgets would be
    // deleted only after m is gone.
    deleteChildrenFirst(this);
}

bool PaymentFormScreen::isIn() const
{
    // Any other type takes the paid-out wording: "Paid from" and "Payment #".
    return type() == QLatin1String("payment_in");
}

AmountField *PaymentFormScreen::amountField() const
{
    return m->amount;
}

void PaymentFormScreen::load()
{
    loadMoneyAccounts();
    loadOtherAccounts();
    if (isEditing())
        loadForEdit();
}

void PaymentFormScreen::buildForm()
{
    const QString typeTitle = VoucherTypeDefaults::titleFor(type());
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();

    m->partyButton = makePickButton(QStringLiteral("partyButton"), Glyph::person, form);
    connect(m->partyButton, &QPushButton::clicked, this, [this] { pickParty(); });
    column->addWidget(m->partyButton);
    m->balanceLine = plainLabel(QStringLiteral("balanceLine"), form);
    column->addWidget(m->balanceLine);

    auto *orRow = new QHBoxLayout;
    orRow->addWidget(makeRule(form), 1);
    QLabel *orText = plainLabel(QStringLiteral("orText"), form, "secondary");
    orText->setText(QStringLiteral("or"));
    orRow->addWidget(orText);
    orRow->addWidget(makeRule(form), 1);
    column->addLayout(orRow);

    m->accountButton = makePickButton(QStringLiteral("accountButton"), Glyph::book, form);
    connect(m->accountButton, &QPushButton::clicked, this, [this] { pickAccount(); });
    column->addWidget(m->accountButton);
    column->addWidget(makeSmallNote(QStringLiteral("accountHint"),
                                    QStringLiteral("Use this for capital introduced, an owner's drawing, a transfer, "
                                                   "or anything that isn't a customer/supplier bill."),
                                    form));

    column->addSpacing(8);
    column->addWidget(makeFieldCaption(QStringLiteral("Amount *"), form));
    m->amount = AmountField::make(AmountField::Kind::money, QStringLiteral("amountField"), form);
    column->addWidget(m->amount->row());

    addMoneyDateAndNote(isIn() ? QStringLiteral("Received into") : QStringLiteral("Paid from"), 6,
                        QStringLiteral("Notes (cash / UPI / bank)"));

    addSaveButton(isEditing() ? QStringLiteral("Save changes") : QStringLiteral("Record ") + typeTitle);
    setFirstField(m->amount);
}

void PaymentFormScreen::loadMoneyAccounts()
{
    Page::load(
        invoiceform::moneyAccounts(context().database()),
        [this](const std::vector<Account> &accounts) {
            setMoneyAccounts(accounts);
            refresh();
            // A new form waits only for this list; an edit becomes ready in loadForEdit, once the
            // voucher's values are in.
            if (!isEditing())
                ready();
        },
        kMoneyAccounts);
}

void PaymentFormScreen::loadOtherAccounts(std::function<void()> then)
{
    Page::load(
        paymentLedgerAccounts(context().database()),
        [this, then](const std::vector<Account> &accounts) {
            m->otherAccounts = accounts;
            if (then)
                then();
        },
        kOtherAccounts);
}

void PaymentFormScreen::loadForEdit()
{
    loadSaved(
        [this](const SavedMoneyVoucherRows &rows) {
            // One closing step for three outcomes: a party with its balance, a party whose balance
            // failed to load, and no party. It copies rows because the balance may arrive after
            // this callback has returned.
            const auto apply = [this, rows](std::optional<double> balance) {
                const std::optional<Account> account = rows.voucher.partyId ? std::nullopt : rows.account;
                // setParty goes first because it clears the account when there is a party. It also
                // refreshes before the account is in, so the refresh in editReady is the one that
                // shows it.
                setParty(rows.party, balance);
                m->account = account;
                m->amount->setValue(rows.voucher.total);
                m->loadedPartyLabel = rows.party ? rows.party->name : QString();
                m->loadedAccountLabel = account ? account->name : QString();
                editReady();
            };
            // A failed balance read does not block the edit: the form opens without the balance
            // line.
            if (rows.party)
                onResult(
                    partyBalance(context().database(), rows.party->id), this,
                    [apply](double balance) { apply(balance); }, [apply](std::exception_ptr) { apply(std::nullopt); });
            else
                apply(std::nullopt);
        },
        kVoucher);
}

void PaymentFormScreen::setParty(const std::optional<Party> &party, std::optional<double> balance)
{
    m->party = party;
    // A balance passed without a party is dropped. Clearing the party leaves the account as it
    // was, so setParty with none undoes no account pick.
    m->partyBalance = party ? balance : std::nullopt;
    if (party)
        m->account.reset();
    refresh();
}

void PaymentFormScreen::setAccount(const std::optional<Account> &account)
{
    m->account = account;
    if (account) {
        m->party.reset();
        m->partyBalance.reset();
    }
    refresh();
}

void PaymentFormScreen::pickParty()
{
    // The :: is needed: inside the class the plain name finds this method, which hides the global
    // picker.
    onResult(
        ::pickParty(this, context().database()), this,
        [this](const std::optional<Party> &party) {
            if (!party)
                return;
            // The new party is set only when its balance read ends, so name and balance change
            // together; a failed read still sets the party, with no balance.
            onResult(
                partyBalance(context().database(), party->id), this,
                [this, party](double balance) { setParty(party, balance); },
                [this, party](std::exception_ptr) { setParty(party, std::nullopt); });
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

void PaymentFormScreen::pickAccount()
{
    const auto offer = [this] {
        onResult(
            pickFromList<Account>(
                this, QStringLiteral("Select ledger account"), m->otherAccounts, [](const Account &a) { return a.name; },
                [](const Account &a) { return a.groupName.value_or(QString()); },
                QStringLiteral("No ledger accounts — add one in the Chart of Accounts")),
            this,
            [this](const std::optional<Account> &account) {
                if (account)
                    setAccount(account);
            },
            [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
    };
    // The list is empty when its read has not arrived or found nothing, so it is read again before
    // the picker opens. offer runs even if the list comes back empty.
    if (m->otherAccounts.empty())
        loadOtherAccounts(offer);
    else
        offer();
}

void PaymentFormScreen::refresh()
{
    m->partyButton->setText(m->party ? m->party->name : QStringLiteral("Select party"));
    m->accountButton->setText(m->account ? m->account->name
                                         : QStringLiteral("Not against a party — pick a ledger account"));
    if (m->party && m->partyBalance) {
        const BalanceLine line = balanceLine(*m->partyBalance);
        m->balanceLine->setText(line.text);
        m->balanceLine->setProperty("role", line.toCollect ? "success" : "error");
        // Qt evaluates style sheet rules on a dynamic property when a widget is polished, so a
        // changed role needs this pair before a rule on it takes effect.
        m->balanceLine->style()->unpolish(m->balanceLine);
        m->balanceLine->style()->polish(m->balanceLine);
        m->balanceLine->show();
    } else {
        m->balanceLine->hide();
    }
    showMoneyAndDate();
}

PaymentDraft PaymentFormScreen::draft() const
{
    PaymentDraft d;
    fillDraft(d);
    if (m->party) {
        d.partyId = m->party->id;
        d.partyName = m->party->name;
    }
    if (m->account) {
        d.accountId = m->account->id;
        d.accountName = m->account->name;
    }
    d.amount = m->amount->value();
    return d;
}

MoneyVoucherWrite PaymentFormScreen::write()
{
    const PaymentDraft d = draft();
    MoneyVoucherWrite w;
    w.refusal = paymentRefusal(d.partyId.has_value(), d.accountId.has_value(), d.amount);
    // A refused draft returns with row and changes unfilled and no written callback; save stops on
    // the refusal before using them.
    if (w.refusal)
        return w;
    if (isEditing()) {
        w.row = paymentEditRow(d);
        // savedVoucher is filled by now, since save does not reach write until an edit has loaded.
        w.changes = paymentChanges(savedVoucher(), m->loadedPartyLabel, m->loadedAccountLabel, d);
    } else {
        w.row = paymentRow(d);
    }
    // The amount is captured from the draft, so the message names what was written. Receipt number
    // 12 reads "Receipt #12 saved — " followed by inr of the amount; an edit passes none and gets
    // the plain text.
    w.written = [this, amount = d.amount](const std::optional<SavedMoneyVoucher> &saved) {
        if (saved)
            showMessage(this,
                        (isIn() ? QStringLiteral("Receipt #") : QStringLiteral("Payment #")) +
                            QString::number(saved->number) + QStringLiteral(" saved — ") + inr(amount),
                        2000);
        else
            showMessage(this, QStringLiteral("Changes saved"), 4000);
    };
    return w;
}
