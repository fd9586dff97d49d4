/*
 * Takes a transfer between two accounts, with an optional bank charge, and posts it as a manual
 * journal. The constructor builds the fields and then starts reading the account choices; _load()
 * fills the boxes and lets the form be saved. submit() has the amount fields check themselves,
 * gathers a TransferDraft, has transferEntry() turn it into postings or a refusal, and writes the
 * postings. Before the choices are loaded, submit() does nothing.
 */
#include "features/accounts/transfer_form_screen.h"
#include "core/platform/clock.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "data/database/accounting/journal_queries.h"
#include "features/common/entry_form_parts.h"
#include "features/common/future_failure.h"
#include "features/common/amount_field.h"
#include "features/common/day_picker.h"
#include "features/common/error_text.h"
#include "features/common/first_time_tip.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString _tipText = QStringLiteral(
    "Cash banked, money moved between accounts, a transfer that loses a fee on the way. Not for money in or out "
    "of the business — use Payment In/Out or Expense for that.");

QComboBox *_accountBox(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setPlaceholderText(QStringLiteral("Choose an account"));
    return box;
}

// No choice has to be told apart from an id: without the test, the missing item data would read as
// 0.
std::optional<int64_t> _chosen(const QComboBox *box)
{
    if (box->currentIndex() < 0)
        return std::nullopt;
    return box->currentData().toLongLong();
}

} // namespace

struct TransferFormScreen::Parts
{
    AppDatabase &db;
    QDateTime date;
    // Kept after the boxes are filled, since _accountName() looks up the chosen ids here.
    std::vector<Account> money{};
    std::vector<Account> expenses{};
    // Set by the first successful read and not cleared again.
    bool loaded = false;
    QComboBox *from{};
    QComboBox *to{};
    AmountField *amount{};
    AmountField *charge{};
    QWidget *chargeTo{};
    QComboBox *chargeAccount{};
    QPushButton *dateButton{};
    QLineEdit *reference{};
};

TransferFormScreen::TransferFormScreen(CompanyContext &context, std::function<void()> close, QWidget *parent)
    : FormPage(QStringLiteral("Transfer"), std::move(close), parent),
      m(new Parts{.db = context.database(), .date = context.clock().now()})
{
    setObjectName(QStringLiteral("transferFormScreen"));
    // The boxes must exist before retry() starts the loader, because its answer fills them.
    buildForm();
    setLoader([this] { load(transferChoices(m->db), [this](const TransferChoices &choices) { _load(choices); }); });
    retry();
}

TransferFormScreen::~TransferFormScreen()
{
    deleteChildrenFirst(this);
}

void TransferFormScreen::buildForm()
{
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    column->setSpacing(4);
    column->addWidget(new FirstTimeTip(m->db, QStringLiteral("account_transfer"), _tipText, Glyph::info, form));
    column->addSpacing(6);

    column->addWidget(makeFieldCaption(QStringLiteral("From *"), form));
    m->from = _accountBox(QStringLiteral("fromField"), form);
    column->addWidget(m->from);
    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("To *"), form));
    m->to = _accountBox(QStringLiteral("toField"), form);
    column->addWidget(m->to);

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("Amount *"), form));
    column->addWidget(makeRupeeField(m->amount, QStringLiteral("amountField"), form));
    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("Bank charge (optional)"), form));
    column->addWidget(makeRupeeField(m->charge, QStringLiteral("chargeField"), form));

    m->chargeTo = new QWidget(form);
    m->chargeTo->setObjectName(QStringLiteral("chargeToRow"));
    auto *chargeColumn = new QVBoxLayout(m->chargeTo);
    chargeColumn->setContentsMargins(0, 6, 0, 0);
    chargeColumn->setSpacing(4);
    chargeColumn->addWidget(makeFieldCaption(QStringLiteral("Charge to *"), m->chargeTo));
    m->chargeAccount = _accountBox(QStringLiteral("chargeAccountField"), m->chargeTo);
    chargeColumn->addWidget(m->chargeAccount);
    // Starts hidden to match the empty charge field; from then on updateCharge() decides with each
    // change of the text.
    m->chargeTo->hide();
    column->addWidget(m->chargeTo);
    connect(m->charge, &QLineEdit::textChanged, this, [this] { updateCharge(); });

    column->addSpacing(10);
    m->dateButton = addDateRow(column, QStringLiteral("dateButton"), form);
    showDateOn(m->dateButton, m->date);
    connect(m->dateButton, &QPushButton::clicked, this, [this] { pickDate(); });

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("Reference"), form));
    m->reference = new QLineEdit(form);
    m->reference->setObjectName(QStringLiteral("referenceField"));
    m->reference->setPlaceholderText(QStringLiteral("Cheque no., transfer ref…"));
    column->addWidget(m->reference);

    addSaveButton(QStringLiteral("Save transfer"));
    setFirstField(m->amount);
}

void TransferFormScreen::_load(const TransferChoices &choices)
{
    m->money = choices.moneyAccounts;
    m->expenses = choices.expenseAccounts;
    // A retry can load again, so the old items go first; otherwise the accounts would be listed
    // twice.
    for (QComboBox *box : {m->from, m->to, m->chargeAccount})
        box->clear();
    for (QComboBox *box : {m->from, m->to}) {
        for (const Account &a : m->money)
            box->addItem(a.name, QVariant::fromValue<qlonglong>(a.id));
    }
    // Proposes two different accounts, the first as From and the second as To. With a single
    // account To stays at -1 and shows its placeholder; with none, both do.
    m->from->setCurrentIndex(m->money.empty() ? -1 : 0);
    m->to->setCurrentIndex(m->money.size() < 2 ? -1 : 1);
    int chargeIndex = -1;
    for (size_t i = 0; i < m->expenses.size(); ++i) {
        m->chargeAccount->addItem(m->expenses[i].name, QVariant::fromValue<qlonglong>(m->expenses[i].id));
        // The first account with this name in any letter case wins: "Bank Charges" matches, "Bank
        // Charges 2" does not. Without a match the index stays -1 and the user has to choose.
        if (chargeIndex < 0 && m->expenses[i].name.toLower() == QLatin1String("bank charges"))
            chargeIndex = static_cast<int>(i);
    }
    m->chargeAccount->setCurrentIndex(chargeIndex);
    m->loaded = true;
    setTitle(QStringLiteral("Transfer between accounts"));
    ready();
}

void TransferFormScreen::updateCharge()
{
    // The charge account is asked for only while a charge above zero is typed; a choice made stays chosen.
    m->chargeTo->setVisible(m->charge->value() > 0);
}

void TransferFormScreen::pickDate()
{
    // Without a picked day the date stays. A picked one replaces the clock time the form opened
    // with by the start of that day.
    if (const auto day = pickDay(this, m->date.date())) {
        m->date = day->startOfDay();
        showDateOn(m->dateButton, m->date);
    }
}

// Searches the money accounts only, as From and To are filled from them; no choice gives an empty
// name.
QString TransferFormScreen::_accountName(std::optional<int64_t> id) const
{
    if (id) {
        for (const Account &a : m->money) {
            if (a.id == *id)
                return a.name;
        }
    }
    return {};
}

// Passes the fields on as they stand: the amounts as typed text, and the charge account even while
// its row is hidden.
TransferDraft TransferFormScreen::draft() const
{
    TransferDraft d;
    d.fromId = _chosen(m->from);
    d.fromName = _accountName(d.fromId);
    d.toId = _chosen(m->to);
    d.toName = _accountName(d.toId);
    d.amount = m->amount->text();
    d.charge = m->charge->text();
    d.chargeAccountId = _chosen(m->chargeAccount);
    d.reference = m->reference->text();
    return d;
}

void TransferFormScreen::submit()
{
    // setBusy(true) below makes a second press stop here while the first post is running, so the
    // transfer is not written twice.
    if (!m->loaded || isBusy())
        return;
    // A refused amount is shown under its field; the entry's own checks speak in the message bar.
    const bool amountsRead = m->amount->accept();
    // The amount's result was stored above and the charge is tested first here, so neither check
    // is skipped: with both fields wrong, both say so at once.
    if (!m->charge->accept() || !amountsRead)
        return;
    const auto result = transferEntry(draft());
    // A string in place of an entry is the reason for the refusal; nothing has been written and
    // the input stays for correction.
    if (const QString *refusal = std::get_if<QString>(&result)) {
        showMessage(this, *refusal);
        return;
    }
    const TransferEntry entry = std::get<TransferEntry>(result);
    setBusy(true);
    whenDone(postManualJournal(m->db, m->date, entry.narration, entry.postings), this, [this](QFuture<int64_t> done) {
        // Looked at before result(), which would throw the failure again.
        if (const auto error = failureOf(done)) {
            saveFailed(error);
            return;
        }
        // Listeners receive the new entry's id before finish() ends the form.
        emit saved(done.result());
        finish();
    });
}

bool TransferFormScreen::isLoaded() const { return m->loaded; }
const QDateTime &TransferFormScreen::date() const { return m->date; }
