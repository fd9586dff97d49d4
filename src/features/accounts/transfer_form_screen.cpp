#include "features/accounts/transfer_form_screen.h"

#include "data/database/app_database.h"
#include "data/database/journal_queries.h"
#include "features/accounts/entry_form_parts.h"
#include "features/auth/auth_widgets.h"
#include "features/common/amount_field.h"
#include "features/common/day_picker.h"
#include "features/common/error_text.h"
#include "features/common/first_time_tip.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"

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

std::optional<int64_t> _chosen(const QComboBox *box)
{
    if (box->currentIndex() < 0)
        return std::nullopt;
    return box->currentData().toLongLong();
}

} // namespace

TransferFormScreen::TransferFormScreen(AppDatabase &db, const QDateTime &now, std::function<void()> close,
                                       QWidget *parent)
    : FormPage(QStringLiteral("Transfer"), std::move(close), parent), m_db(db), m_date(now)
{
    setObjectName(QStringLiteral("transferFormScreen"));
    buildForm();
    setLoader([this] { load(transferChoices(m_db), [this](const TransferChoices &choices) { _load(choices); }); });
    retry();
}

void TransferFormScreen::buildForm()
{
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    column->setSpacing(4);
    column->addWidget(new FirstTimeTip(m_db, QStringLiteral("account_transfer"), _tipText, Glyph::info, form));
    column->addSpacing(6);

    column->addWidget(makeFieldCaption(QStringLiteral("From *"), form));
    m_from = _accountBox(QStringLiteral("fromField"), form);
    column->addWidget(m_from);
    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("To *"), form));
    m_to = _accountBox(QStringLiteral("toField"), form);
    column->addWidget(m_to);

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("Amount *"), form));
    column->addWidget(makeRupeeField(m_amount, QStringLiteral("amountField"), form));
    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("Bank charge (optional)"), form));
    column->addWidget(makeRupeeField(m_charge, QStringLiteral("chargeField"), form));

    m_chargeTo = new QWidget(form);
    m_chargeTo->setObjectName(QStringLiteral("chargeToRow"));
    auto *chargeColumn = new QVBoxLayout(m_chargeTo);
    chargeColumn->setContentsMargins(0, 6, 0, 0);
    chargeColumn->setSpacing(4);
    chargeColumn->addWidget(makeFieldCaption(QStringLiteral("Charge to *"), m_chargeTo));
    m_chargeAccount = _accountBox(QStringLiteral("chargeAccountField"), m_chargeTo);
    chargeColumn->addWidget(m_chargeAccount);
    m_chargeTo->hide();
    column->addWidget(m_chargeTo);
    connect(m_charge, &QLineEdit::textChanged, this, [this] { updateCharge(); });

    column->addSpacing(10);
    m_dateButton = addDateRow(column, QStringLiteral("dateButton"), form);
    showDateOn(m_dateButton, m_date);
    connect(m_dateButton, &QPushButton::clicked, this, [this] { pickDate(); });

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("Reference"), form));
    m_reference = new QLineEdit(form);
    m_reference->setObjectName(QStringLiteral("referenceField"));
    m_reference->setPlaceholderText(QStringLiteral("Cheque no., transfer ref…"));
    column->addWidget(m_reference);

    addSaveButton(QStringLiteral("Save transfer"));
    setFirstField(m_amount);
}

void TransferFormScreen::_load(const TransferChoices &choices)
{
    m_money = choices.moneyAccounts;
    m_expenses = choices.expenseAccounts;
    for (QComboBox *box : {m_from, m_to, m_chargeAccount})
        box->clear();
    for (QComboBox *box : {m_from, m_to}) {
        for (const Account &a : m_money)
            box->addItem(a.name, QVariant::fromValue<qlonglong>(a.id));
    }
    m_from->setCurrentIndex(m_money.empty() ? -1 : 0);
    m_to->setCurrentIndex(m_money.size() < 2 ? -1 : 1);
    int chargeIndex = -1;
    for (size_t i = 0; i < m_expenses.size(); ++i) {
        m_chargeAccount->addItem(m_expenses[i].name, QVariant::fromValue<qlonglong>(m_expenses[i].id));
        if (chargeIndex < 0 && m_expenses[i].name.toLower() == QLatin1String("bank charges"))
            chargeIndex = static_cast<int>(i);
    }
    m_chargeAccount->setCurrentIndex(chargeIndex);
    m_loaded = true;
    setTitle(QStringLiteral("Transfer between accounts"));
    ready();
}

void TransferFormScreen::updateCharge()
{
    // The charge account is asked for only while a charge above zero is typed; a choice made stays chosen.
    m_chargeTo->setVisible(m_charge->value() > 0);
}

void TransferFormScreen::pickDate()
{
    if (const auto day = pickDay(this, m_date.date())) {
        m_date = day->startOfDay();
        showDateOn(m_dateButton, m_date);
    }
}

QString TransferFormScreen::_accountName(std::optional<int64_t> id) const
{
    if (id) {
        for (const Account &a : m_money) {
            if (a.id == *id)
                return a.name;
        }
    }
    return {};
}

TransferDraft TransferFormScreen::draft() const
{
    TransferDraft d;
    d.fromId = _chosen(m_from);
    d.fromName = _accountName(d.fromId);
    d.toId = _chosen(m_to);
    d.toName = _accountName(d.toId);
    d.amount = m_amount->text();
    d.charge = m_charge->text();
    d.chargeAccountId = _chosen(m_chargeAccount);
    d.reference = m_reference->text();
    return d;
}

void TransferFormScreen::submit()
{
    if (!m_loaded || isBusy())
        return;
    // A refused amount is shown under its field; the entry's own checks speak in the message bar.
    const bool amountsRead = m_amount->accept();
    if (!m_charge->accept() || !amountsRead)
        return;
    const auto result = transferEntry(draft());
    if (const QString *refusal = std::get_if<QString>(&result)) {
        showMessage(this, *refusal);
        return;
    }
    const TransferEntry entry = std::get<TransferEntry>(result);
    setBusy(true);
    postManualJournal(m_db, m_date, entry.narration, entry.postings).then(this, [this](QFuture<int64_t> done) {
        if (const auto error = authui::failureOf(done)) {
            saveFailed(error);
            return;
        }
        emit saved(done.result());
        finish();
    });
}
