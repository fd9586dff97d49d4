/*
 * Carries a money form from opening to closing: a Flow record holds the draft's date, chosen
 * account, loaded voucher and shared widgets, and the page's methods read and write it. A derived
 * form builds the shared rows with addMoneyDateAndNote before anything uses those widgets, then
 * calls start to run its reads. An edit goes through loadSaved and editReady before save will act
 * on it. Save has the derived form turn its fields into rows through write, then hands them to
 * saveMoneyVoucher or, once a reason is given, to editVoucher.
 */
#include "features/vouchers/money_form_parts.h"

#include "core/accounting/records.h"
#include "core/platform/clock.h"
#include "features/common/entry_form_parts.h"
#include "features/common/amount_field.h"
#include "features/common/company_context.h"
#include "features/common/day_picker.h"
#include "features/common/form_page.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"
#include "services/auth/current_user.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

MoneyFormDialogs::MoneyFormDialogs()
    : pickDate([](QWidget *parent, const QDate &current) { return pickDay(parent, current); })
{
}

AuditUser auditUserOf(const auth::CurrentUser &user)
{
    AuditUser who;
    if (const auto &u = user.user()) {
        who.id = u->id;
        who.name = u->displayName;
    }
    return who;
}

void fillMoneyAccounts(QComboBox *box, const std::vector<Account> &accounts, std::optional<int64_t> chosen)
{
    // Filling must not reach the row's handler: an empty QComboBox selects index 0 on the first
    // addItem, which would otherwise report the first account as the user's choice.
    const QSignalBlocker quiet(box);
    box->clear();
    int index = -1;
    for (const Account &a : accounts) {
        // The count before addItem is the position the account is about to take: with two items
        // already in the box, a match gives index 2. No match leaves -1, which shows no selection.
        if (chosen && a.id == *chosen)
            index = box->count();
        box->addItem(a.name, QVariant::fromValue<qlonglong>(a.id));
    }
    box->setCurrentIndex(index);
}

QWidget *makeMoneyAccountRow(const QString &caption, int topMargin, QComboBox *&box, QWidget *parent,
                             std::function<void(int64_t)> chosen)
{
    auto *row = new QWidget(parent);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, topMargin, 0, 0);
    column->setSpacing(4);
    column->addWidget(makeFieldCaption(caption, row));
    box = new QComboBox(row);
    box->setObjectName(QStringLiteral("moneyAccountField"));
    column->addWidget(box);
    // The handler holds its own copy of the pointer, because box is a reference to the caller's
    // variable and cannot be relied on once this function returns.
    QComboBox *dropdown = box;
    QObject::connect(box, &QComboBox::currentIndexChanged, row, [dropdown, chosen = std::move(chosen)](int index) {
        if (index >= 0)
            chosen(dropdown->itemData(index).toLongLong());
    });
    return row;
}

std::optional<QString> editReasonFrom(QWidget *form, const auth::CurrentUser &user, const MoneyFormDialogs &dialogs)
{
    if (!user.can(auth::Permission::editVoucher)) {
        showMessage(form, QStringLiteral("Only the owner can edit a saved transaction"), 4000);
        return std::nullopt;
    }
    // The form may be destroyed while the question is open, so the pointer is checked before a
    // reason is handed back; with none, the caller does not go on.
    QPointer<QWidget> alive(form);
    std::optional<QString> reason = dialogs.reason(form->window(), editReasonPrompt());
    if (!alive)
        return std::nullopt;
    return reason;
}

struct MoneyFormPage::Flow
{
    CompanyContext &context;
    QString type{};
    std::optional<int64_t> voucherId{};
    MoneyFormDialogs dialogs{};
    QDateTime date{};
    // Empty until loadSaved gets a row; savedVoucher dereferences it without a check.
    std::optional<Voucher> saved{};
    bool editLoaded = false;
    std::vector<Account> moneyAccounts{};
    // Set by the dropdown, the loaded voucher or the first-account default, and kept even when the
    // list has no such account to show.
    std::optional<int64_t> moneyAccountId{};
    QWidget *moneyRow = nullptr;
    QComboBox *moneyBox = nullptr;
    QPushButton *dateButton = nullptr;
    QLineEdit *notes = nullptr;
};

MoneyFormPage::MoneyFormPage(CompanyContext &context, const QString &type, std::optional<int64_t> voucherId,
                             std::function<void()> close, MoneyFormDialogs dialogs, QWidget *parent)
    : FormPage(QString(), std::move(close), parent),
      m_flow(new Flow{.context = context,
                      .type = type,
                      .voucherId = voucherId,
                      .dialogs = std::move(dialogs),
                      .date = context.clock().now()})
{
}

MoneyFormPage::~MoneyFormPage() = default;

bool MoneyFormPage::isEditing() const
{
    return m_flow->voucherId.has_value();
}

bool MoneyFormPage::isReady() const
{
    return !isEditing() || m_flow->editLoaded;
}

const QDateTime &MoneyFormPage::date() const
{
    return m_flow->date;
}

CompanyContext &MoneyFormPage::context() const
{
    return m_flow->context;
}

const QString &MoneyFormPage::type() const
{
    return m_flow->type;
}

const Voucher &MoneyFormPage::savedVoucher() const
{
    return *m_flow->saved;
}

void MoneyFormPage::start(const std::function<void()> &load)
{
    setLoader(load);
    if (!isEditing())
        showContent();
    load();
}

void MoneyFormPage::loadSaved(std::function<void(const SavedMoneyVoucherRows &)> apply, int channel)
{
    Page::load(
        loadMoneyVoucher(context().database(), *m_flow->voucherId),
        [this, apply = std::move(apply)](const std::optional<SavedMoneyVoucherRows> &rows) {
            if (!rows) {
                showMessage(this, QStringLiteral("This transaction no longer exists"));
                finish();
                return;
            }
            // The shared values go in before apply runs, so the derived form can refresh or call
            // editReady from it with the date, note and account already in place.
            m_flow->saved = rows->voucher;
            m_flow->date = rows->voucher.date;
            m_flow->notes->setText(rows->voucher.notes.value_or(QString()));
            m_flow->moneyAccountId = rows->voucher.paymentAccountId;
            apply(*rows);
        },
        channel);
}

void MoneyFormPage::addMoneyDateAndNote(const QString &moneyCaption, int moneyTopMargin, const QString &noteCaption,
                                        const QString &notePlaceholder)
{
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    m_flow->moneyRow = makeMoneyAccountRow(moneyCaption, moneyTopMargin, m_flow->moneyBox, form,
                                           [this](int64_t id) { m_flow->moneyAccountId = id; });
    column->addWidget(m_flow->moneyRow);

    column->addSpacing(6);
    m_flow->dateButton = addDateRow(column, QStringLiteral("dateButton"), form);
    connect(m_flow->dateButton, &QPushButton::clicked, this, [this] { pickDate(); });

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(noteCaption, form));
    m_flow->notes = makeTextField(form, QStringLiteral("notesField"));
    if (!notePlaceholder.isEmpty())
        m_flow->notes->setPlaceholderText(notePlaceholder);
    column->addWidget(m_flow->notes);
}

void MoneyFormPage::setMoneyAccounts(const std::vector<Account> &accounts)
{
    m_flow->moneyAccounts = accounts;
    // A new voucher starts on the first money account; an edited one keeps its own (or none).
    if (!isEditing() && !m_flow->moneyAccountId && !accounts.empty())
        m_flow->moneyAccountId = accounts.front().id;
}

void MoneyFormPage::showMoneyAndDate(bool moneyShown)
{
    m_flow->moneyRow->setVisible(moneyShown && !m_flow->moneyAccounts.empty());
    fillMoneyAccounts(m_flow->moneyBox, m_flow->moneyAccounts, m_flow->moneyAccountId);
    showDateOn(m_flow->dateButton, m_flow->date);
}

std::optional<int64_t> MoneyFormPage::chosenMoneyAccount() const
{
    return m_flow->moneyAccounts.empty() ? std::nullopt : m_flow->moneyAccountId;
}

QString MoneyFormPage::noteText() const
{
    return m_flow->notes->text();
}

std::optional<int64_t> MoneyFormPage::recorderId() const
{
    if (const auto &user = context().currentUser().user())
        return user->id;
    return std::nullopt;
}

bool MoneyFormPage::editLoaded() const
{
    return m_flow->editLoaded;
}

void MoneyFormPage::editReady()
{
    // Set before refresh, so a derived refresh that asks editLoaded gets the new answer; ready
    // comes last, once the values are shown.
    m_flow->editLoaded = true;
    refresh();
    ready();
}

void MoneyFormPage::pickDate()
{
    if (const std::optional<QDate> day = m_flow->dialogs.pickDate(this, m_flow->date.date())) {
        // The chosen day replaces the time as well: a draft started at 15:40 and moved to 5 March
        // holds the start of 5 March. Dismissing the calendar leaves date and time alone.
        m_flow->date = day->startOfDay();
        refresh();
    }
}

void MoneyFormPage::save()
{
    // The amount is checked last, so accept is not reached while values are missing or a write is
    // running.
    if (!isReady() || isBusy() || !amountField()->accept())
        return;
    // The fields are read once, before the reason is asked, so a refusal is said first and the row
    // and its change list come from the same values.
    const MoneyVoucherWrite w = write();
    if (w.refusal) {
        showMessage(this, *w.refusal, 4000);
        return;
    }
    const auto failed = [this](std::exception_ptr error) { saveFailed(error); };
    AppDatabase &db = context().database();
    if (!isEditing()) {
        setBusy(true);
        // The callback takes its own copy of written because w is a local that is gone when the
        // write finishes. It runs before finish, so its message is shown before the form is told
        // to close.
        onResult(
            saveMoneyVoucher(db, w.row), this,
            [this, written = w.written](const SavedMoneyVoucher &saved) {
                written(saved);
                finish();
            },
            failed);
        return;
    }
    const std::optional<QString> reason = editReasonFrom(this, context().currentUser(), m_flow->dialogs);
    // The form may already be destroyed here, so this path must leave without touching a member.
    if (!reason)
        return;
    setBusy(true);
    onResult(
        editVoucher(db, w.changes, auditUserOf(context().currentUser()), w.row, {}, *reason, *m_flow->voucherId), this,
        [this, written = w.written] {
            written(std::nullopt);
            finish();
        },
        failed);
}
