#include "features/vouchers/expense_form_screen.h"

#include "core/accounting/account_type.h"
#include "core/accounting/manual_entry.h"
#include "core/format/format.h"
#include "core/platform/clock.h"
#include "data/database/app_database.h"
#include "data/database/invoice_form_queries.h"
#include "data/database/money_voucher_queries.h"
#include "data/database/voucher_queries.h"
#include "data/tables/voucher_lines_table.h"
#include "features/accounts/account_form_screen.h"
#include "features/accounts/entry_form_parts.h"
#include "features/common/amount_field.h"
#include "features/common/busy_button.h"
#include "features/common/company_context.h"
#include "features/common/error_text.h"
#include "features/common/first_time_tip.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/pickers.h"
#include "services/auth/current_user.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

ExpenseFormScreen::ExpenseFormScreen(CompanyContext &context, PageStack &pages, const QString &type,
                                     std::optional<int64_t> voucherId, std::function<void()> close,
                                     MoneyFormDialogs dialogs, QWidget *parent)
    : FormPage(QString(), std::move(close), parent), m_context(context), m_pages(pages), m_type(type),
      m_voucherId(voucherId), m_dialogs(std::move(dialogs)), m_date(context.clock().now())
{
    setObjectName(QStringLiteral("expenseFormScreen"));
    const QString kind = isExpense() ? QStringLiteral("Expense") : QStringLiteral("Income");
    setTitle(isEditing() ? QStringLiteral("Edit ") + kind : QStringLiteral("Record ") + kind);
    buildForm();
    refresh();
    setLoader([this] { load(); });
    // A new form is there at once; an edited one waits for its row.
    if (!isEditing())
        showContent();
    load();
}

void ExpenseFormScreen::buildForm()
{
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    column->addWidget(new FirstTimeTip(
        m_context.database(), QStringLiteral("expense_") + m_type,
        isExpense() ? QStringLiteral("Everything you spend that is not stock goes here. It comes straight off your "
                                     "profit and, if there is GST on the bill, adds to your input credit.")
                    : QStringLiteral("Money earned outside your normal sales — commission, scrap, interest, rent "
                                     "received."),
        Glyph::lightbulb, form));

    column->addWidget(makeFieldCaption(QStringLiteral("Amount *"), form));
    column->addWidget(makeRupeeField(m_amount, QStringLiteral("amountField"), form));
    connect(m_amount, &QLineEdit::textChanged, this, [this] { refreshSplit(); });

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(isExpense() ? QStringLiteral("Expense head *") : QStringLiteral("Income head *"),
                                       form));
    m_headBox = new QComboBox(form);
    m_headBox->setObjectName(QStringLiteral("headField"));
    m_headBox->setPlaceholderText(QStringLiteral("Choose a head"));
    column->addWidget(m_headBox);
    column->addWidget(makeSmallNote(QStringLiteral("headCaption"), QStringLiteral("Where this shows up in your Profit & Loss"),
                             form));
    connect(m_headBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_headId = m_headBox->itemData(index).toLongLong();
    });
    auto *newHead = new QPushButton(QStringLiteral("New ") + (isExpense() ? QStringLiteral("expense") : QStringLiteral("income")) +
                                        QStringLiteral(" head"),
                                    form);
    newHead->setObjectName(QStringLiteral("newHeadButton"));
    newHead->setProperty("flat", true);
    newHead->setAutoDefault(false);
    setGlyphIcon(newHead, Glyph::add, 18);
    connect(newHead, &QPushButton::clicked, this, [this] { addHead(); });
    auto *newHeadRow = new QHBoxLayout;
    newHeadRow->addWidget(newHead);
    newHeadRow->addStretch();
    column->addLayout(newHeadRow);
    column->addWidget(makeRule(form));

    auto *gstRow = new QHBoxLayout;
    auto *rateColumn = new QVBoxLayout;
    rateColumn->addWidget(makeFieldCaption(isExpense() ? QStringLiteral("GST on bill") : QStringLiteral("GST charged"),
                                           form));
    m_rateBox = new QComboBox(form);
    m_rateBox->setObjectName(QStringLiteral("gstRateField"));
    for (double rate : kExpenseGstRates)
        m_rateBox->addItem(expenseGstRateLabel(rate), rate);
    rateColumn->addWidget(m_rateBox);
    gstRow->addLayout(rateColumn, 1);
    m_inclusive = new QCheckBox(QStringLiteral("Incl. GST"), form);
    m_inclusive->setObjectName(QStringLiteral("inclusiveSwitch"));
    m_inclusive->setChecked(true);
    gstRow->addWidget(m_inclusive, 0, Qt::AlignBottom);
    column->addLayout(gstRow);
    connect(m_rateBox, &QComboBox::currentIndexChanged, this, [this] { refreshSplit(); });
    connect(m_inclusive, &QCheckBox::toggled, this, [this] { refreshSplit(); });

    m_splitCard = new QFrame(form);
    m_splitCard->setObjectName(QStringLiteral("splitCard"));
    m_splitCard->setProperty("card", true);
    auto *grid = new QGridLayout(m_splitCard);
    const auto row = [&](int r, const QString &caption, QLabel *&value, const QString &name, bool bold) {
        auto *left = new QLabel(caption, m_splitCard);
        value = plainLabel(name, m_splitCard);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (bold) {
            QFont f = left->font();
            f.setWeight(QFont::Bold);
            left->setFont(f);
            value->setFont(f);
        }
        grid->addWidget(left, r, 0);
        grid->addWidget(value, r, 1);
    };
    row(0, QStringLiteral("Taxable value"), m_taxable, QStringLiteral("taxableValue"), false);
    row(1, isExpense() ? QStringLiteral("GST (input credit)") : QStringLiteral("GST (payable by you)"), m_gst,
        QStringLiteral("gstValue"), false);
    grid->addWidget(makeRule(m_splitCard), 2, 0, 1, 2);
    row(3, QStringLiteral("Total"), m_total, QStringLiteral("totalValue"), true);
    column->addWidget(m_splitCard);
    column->addWidget(makeRule(form));

    m_credit = new QCheckBox(isExpense() ? QStringLiteral("Not paid yet") : QStringLiteral("Not received yet"), form);
    m_credit->setObjectName(QStringLiteral("creditSwitch"));
    column->addWidget(m_credit);
    column->addWidget(makeSmallNote(QStringLiteral("creditCaption"),
                             isExpense() ? QStringLiteral("Keeps it on the supplier's account instead of cash")
                                         : QStringLiteral("Keeps it on the customer's account instead of cash"),
                             form));
    connect(m_credit, &QCheckBox::toggled, this, [this] { refresh(); });

    m_partyButton = makePickButton(QStringLiteral("partyButton"), Glyph::person, form);
    connect(m_partyButton, &QPushButton::clicked, this, [this] { pickParty(); });
    column->addWidget(m_partyButton);

    m_moneyRow = makeMoneyAccountRow(isExpense() ? QStringLiteral("Paid from") : QStringLiteral("Received into"), 0, m_moneyBox, form,
                                     [this](int64_t id) { m_moneyAccountId = id; });
    column->addWidget(m_moneyRow);

    column->addSpacing(6);
    m_dateButton = addDateRow(column, QStringLiteral("dateButton"), form);
    connect(m_dateButton, &QPushButton::clicked, this, [this] { pickDate(); });

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("Note"), form));
    m_notes = makeTextField(form, QStringLiteral("notesField"));
    m_notes->setPlaceholderText(QStringLiteral("Bill no., month, who…"));
    column->addWidget(m_notes);

    m_saveButton = addSaveButton(QString());
    setFirstField(m_amount);
}

void ExpenseFormScreen::load(std::optional<int64_t> chooseHead)
{
    Page::load(expenseHeads(m_context.database(), !isExpense()), [this, chooseHead](const std::vector<Account> &heads) {
        Page::load(invoiceform::moneyAccounts(m_context.database()),
                   [this, heads, chooseHead](const std::vector<Account> &money) {
                       m_heads = heads;
                       m_moneyAccounts = money;
                       if (chooseHead)
                           m_headId = chooseHead;
                       if (!isEditing() && !m_moneyAccountId && !money.empty())
                           m_moneyAccountId = money.front().id;
                       m_loaded = true;
                       refresh();
                       if (isEditing() && !m_editLoaded)
                           loadForEdit(*m_voucherId);
                       else if (!isEditing() && !chooseHead)
                           ready();
                   });
    });
}

void ExpenseFormScreen::loadForEdit(int64_t voucherId)
{
    Page::load(loadMoneyVoucher(m_context.database(), voucherId),
              [this](const std::optional<SavedMoneyVoucherRows> &rows) {
                  if (!rows) {
                      showMessage(this, QStringLiteral("This transaction no longer exists"));
                      finish();
                      return;
                  }
                  const Voucher &v = rows->voucher;
                  m_saved = v;
                  m_date = v.date;
                  m_amount->setValue(v.total);
                  m_inclusive->setChecked(true);
                  const double rate = savedGstRate(v.subtotal, v.taxAmount);
                  int rateIndex = m_rateBox->findData(rate);
                  if (rateIndex < 0) {
                      // A rate outside the fixed list (written elsewhere) is offered as it is.
                      m_rateBox->addItem(expenseGstRateLabel(rate), rate);
                      rateIndex = m_rateBox->count() - 1;
                  }
                  m_rateBox->setCurrentIndex(rateIndex);
                  m_notes->setText(v.notes.value_or(QString()));
                  m_headId = v.accountId;
                  m_credit->setChecked(v.partyId.has_value());
                  m_party = rows->party;
                  m_moneyAccountId = v.paymentAccountId;
                  m_loadedHeadLabel.clear();
                  for (const Account &head : m_heads)
                      if (v.accountId && head.id == *v.accountId)
                          m_loadedHeadLabel = head.name;
                  m_loadedPartyLabel = rows->party ? rows->party->name : QString();
                  m_editLoaded = true;
                  refresh();
                  ready();
              });
}

GstSplit ExpenseFormScreen::split() const
{
    return gstSplit(m_amount->value(), m_rateBox->currentData().toDouble(), m_inclusive->isChecked());
}

void ExpenseFormScreen::refresh()
{
    {
        const QSignalBlocker quiet(m_headBox);
        m_headBox->clear();
        int index = -1;
        for (const Account &head : m_heads) {
            if (m_headId && head.id == *m_headId)
                index = m_headBox->count();
            m_headBox->addItem(head.name, QVariant::fromValue<qlonglong>(head.id));
        }
        m_headBox->setCurrentIndex(index);
    }
    const bool onCredit = m_credit->isChecked();
    m_partyButton->setVisible(onCredit);
    m_partyButton->setText(m_party ? m_party->name
                                   : (isExpense() ? QStringLiteral("Select supplier *")
                                                  : QStringLiteral("Select customer *")));
    m_moneyRow->setVisible(!onCredit && !m_moneyAccounts.empty());
    fillMoneyAccounts(m_moneyBox, m_moneyAccounts, m_moneyAccountId);
    showDateOn(m_dateButton, m_date);
    refreshSplit();
}

void ExpenseFormScreen::refreshSplit()
{
    const double rate = m_rateBox->currentData().toDouble();
    m_inclusive->setEnabled(rate != 0);
    const GstSplit s = split();
    m_splitCard->setVisible(rate > 0);
    m_taxable->setText(inr(s.taxable));
    m_gst->setText(inr(s.gst));
    m_total->setText(inr(s.total));
    m_saveButton->setIdleText((isEditing() ? QStringLiteral("Save changes — ") : QStringLiteral("Save — ")) +
                              inr(s.total));
}

void ExpenseFormScreen::pickParty()
{
    ::pickParty(this, m_context.database())
        .then(this,
              [this](const std::optional<Party> &party) {
                  if (party) {
                      m_party = party;
                      refresh();
                  }
              })
        .onFailed(this, [this](const std::exception &e) { showMessage(this, errorText(FailedAction::load, e)); });
}

void ExpenseFormScreen::pickDate()
{
    if (const std::optional<QDate> day = m_dialogs.pickDate(this, m_date.date())) {
        m_date = day->startOfDay();
        refresh();
    }
}

void ExpenseFormScreen::addHead()
{
    AccountFormInputs inputs;
    inputs.initialType = isExpense() ? AccountType::expense : AccountType::income;
    QWidget *page = m_pages.open(inputs);
    auto *form = qobject_cast<AccountFormScreen *>(page);
    if (!form && page)
        form = page->findChild<AccountFormScreen *>();
    if (form)
        connect(form, &AccountFormScreen::saved, this, [this](const Account &account) { load(account.id); });
}

ExpenseDraft ExpenseFormScreen::draft() const
{
    ExpenseDraft d;
    d.type = m_type;
    d.date = m_date;
    d.headId = m_headId;
    for (const Account &head : m_heads)
        if (m_headId && head.id == *m_headId)
            d.headName = head.name;
    d.split = split();
    d.onCredit = m_credit->isChecked();
    if (m_party) {
        d.partyId = m_party->id;
        d.partyName = m_party->name;
    }
    d.moneyAccountId = m_moneyAccounts.empty() ? std::nullopt : m_moneyAccountId;
    d.notes = m_notes->text();
    if (const auto &user = m_context.currentUser().user())
        d.createdBy = user->id;
    return d;
}

void ExpenseFormScreen::save()
{
    if (!isReady() || isBusy() || !m_amount->accept())
        return;
    const ExpenseDraft d = draft();
    if (const auto refusal = expenseRefusal(d.split.total, d.headId.has_value(), d.onCredit, d.partyId.has_value())) {
        showMessage(this, *refusal, 4000);
        return;
    }
    AppDatabase &db = m_context.database();
    if (!isEditing()) {
        setBusy(true);
        saveMoneyVoucher(db, expenseRow(d))
            .then(this,
                  [this](const SavedMoneyVoucher &) {
                      emit saved();
                      finish();
                  })
            .onFailed(this, [this](const std::exception &) { saveFailed(std::current_exception()); });
        return;
    }
    const std::optional<QString> reason = editReasonFrom(this, m_context.currentUser(), m_dialogs);
    if (!reason)
        return;
    setBusy(true);
    editVoucher(db, expenseChanges(*m_saved, m_loadedHeadLabel, m_loadedPartyLabel, d),
                auditUserOf(m_context.currentUser()), expenseEditRow(d), {}, *reason, *m_voucherId)
        .then(this,
              [this] {
                  emit saved();
                  finish();
              })
        .onFailed(this, [this](const std::exception &) { saveFailed(std::current_exception()); });
}
