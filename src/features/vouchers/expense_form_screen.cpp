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
#include "features/auth/auth_widgets.h"
#include "features/common/amount_field.h"
#include "features/common/company_context.h"
#include "features/common/error_text.h"
#include "features/common/first_time_tip.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/page_leave.h"
#include "features/common/pickers.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"
#include "services/auth/current_user.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QFrame *_line(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QLabel *_small(const QString &name, const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(name, parent, "secondary");
    label->setText(text);
    label->setWordWrap(true);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.88);
    label->setFont(small);
    return label;
}

} // namespace

ExpenseFormScreen::ExpenseFormScreen(CompanyContext &context, PageStack &pages, const QString &type,
                                     std::optional<int64_t> voucherId, std::function<void()> close,
                                     MoneyFormDialogs dialogs, QWidget *parent)
    : QWidget(parent), m_context(context), m_pages(pages), m_type(type), m_voucherId(voucherId),
      m_close(std::move(close)), m_dialogs(std::move(dialogs)), m_date(context.clock().now())
{
    new EscapeOverride(this, [this] { leave(); });
    setObjectName(QStringLiteral("expenseFormScreen"));
    buildForm();
    refresh();
    load();
}

void ExpenseFormScreen::buildForm()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString kind = isExpense() ? QStringLiteral("Expense") : QStringLiteral("Income");
    auto *bar = new TitleBar(isEditing() ? QStringLiteral("Edit ") + kind : QStringLiteral("Record ") + kind, this);
    m_title = bar->titleLabel();
    bar->addBackButton([this] { leave(); });
    layout->addWidget(bar);

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(makeLoadingPage(m_stack));
    layout->addWidget(m_stack, 1);

    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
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
    column->addWidget(_small(QStringLiteral("headCaption"), QStringLiteral("Where this shows up in your Profit & Loss"),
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
    column->addWidget(_line(form));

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
    grid->addWidget(_line(m_splitCard), 2, 0, 1, 2);
    row(3, QStringLiteral("Total"), m_total, QStringLiteral("totalValue"), true);
    column->addWidget(m_splitCard);
    column->addWidget(_line(form));

    m_credit = new QCheckBox(isExpense() ? QStringLiteral("Not paid yet") : QStringLiteral("Not received yet"), form);
    m_credit->setObjectName(QStringLiteral("creditSwitch"));
    column->addWidget(m_credit);
    column->addWidget(_small(QStringLiteral("creditCaption"),
                             isExpense() ? QStringLiteral("Keeps it on the supplier's account instead of cash")
                                         : QStringLiteral("Keeps it on the customer's account instead of cash"),
                             form));
    connect(m_credit, &QCheckBox::toggled, this, [this] { refresh(); });

    m_partyButton = new QPushButton(form);
    m_partyButton->setObjectName(QStringLiteral("partyButton"));
    m_partyButton->setAutoDefault(false);
    m_partyButton->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 10px;"));
    setGlyphIcon(m_partyButton, Glyph::person, 20, QPalette::ButtonText);
    connect(m_partyButton, &QPushButton::clicked, this, [this] { pickParty(); });
    column->addWidget(m_partyButton);

    m_moneyRow = new QWidget(form);
    auto *moneyColumn = new QVBoxLayout(m_moneyRow);
    moneyColumn->setContentsMargins(0, 0, 0, 0);
    moneyColumn->setSpacing(4);
    moneyColumn->addWidget(makeFieldCaption(isExpense() ? QStringLiteral("Paid from") : QStringLiteral("Received into"),
                                            m_moneyRow));
    m_moneyBox = new QComboBox(m_moneyRow);
    m_moneyBox->setObjectName(QStringLiteral("moneyAccountField"));
    moneyColumn->addWidget(m_moneyBox);
    column->addWidget(m_moneyRow);
    connect(m_moneyBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_moneyAccountId = m_moneyBox->itemData(index).toLongLong();
    });

    column->addSpacing(6);
    m_dateButton = makeDateButton(QStringLiteral("dateButton"), form);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(m_dateButton);
    dateRow->addStretch();
    column->addLayout(dateRow);
    connect(m_dateButton, &QPushButton::clicked, this, [this] { pickDate(); });

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(QStringLiteral("Note"), form));
    m_notes = new QLineEdit(form);
    m_notes->setObjectName(QStringLiteral("notesField"));
    m_notes->setPlaceholderText(QStringLiteral("Bill no., month, who…"));
    column->addWidget(m_notes);

    column->addSpacing(16);
    m_saveButton = new QPushButton(form);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setProperty("filled", true);
    m_saveButton->setAutoDefault(false);
    setGlyphIcon(m_saveButton, Glyph::check, 18, QPalette::HighlightedText);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(m_saveButton);
    column->addStretch();

    auto *scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(authui::makeCentredColumn(form, scroll, 560));
    m_stack->addWidget(scroll);
    m_stack->setCurrentIndex(isEditing() ? 0 : 1);
    // The page hands its focus on to the first field: the focus a child takes before the page is put in the
    // window is cleared when it is reparented.
    setFocusProxy(m_amount);
}

void ExpenseFormScreen::load(std::optional<int64_t> chooseHead)
{
    expenseHeads(m_context.database(), !isExpense())
        .then(this,
              [this, chooseHead](const std::vector<Account> &heads) {
                  invoiceform::moneyAccounts(m_context.database())
                      .then(this,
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
                                else if (!isEditing())
                                    m_edits.markClean();
                            })
                      .onFailed(this, [this](const std::exception &e) {
                          showMessage(this, errorText(FailedAction::load, e));
                      });
              })
        .onFailed(this, [this](const std::exception &e) { showMessage(this, errorText(FailedAction::load, e)); });
}

void ExpenseFormScreen::loadForEdit(int64_t voucherId)
{
    loadMoneyVoucher(m_context.database(), voucherId)
        .then(this,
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
                  m_stack->setCurrentIndex(1);
                  refresh();
                  m_edits.markClean();
                  m_amount->setFocus();
              })
        .onFailed(this, [this](const std::exception &e) { showMessage(this, errorText(FailedAction::load, e)); });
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
    if (m_saving)
        m_saveButton->setText(QStringLiteral("Saving…"));
    else
        m_saveButton->setText((isEditing() ? QStringLiteral("Save changes — ") : QStringLiteral("Save — ")) +
                              inr(s.total));
    m_saveButton->setEnabled(!m_saving);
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
    if (!isReady() || m_saving || !m_amount->accept())
        return;
    const ExpenseDraft d = draft();
    if (const auto refusal = expenseRefusal(d.split.total, d.headId.has_value(), d.onCredit, d.partyId.has_value())) {
        showMessage(this, *refusal, 4000);
        return;
    }
    AppDatabase &db = m_context.database();
    if (!isEditing()) {
        m_saving = true;
        refreshSplit();
        saveMoneyVoucher(db, expenseRow(d))
            .then(this,
                  [this](const SavedMoneyVoucher &) {
                      emit saved();
                      finish();
                  })
            .onFailed(this, [this](const std::exception &) { failed(std::current_exception()); });
        return;
    }
    if (!m_context.currentUser().can(auth::Permission::editVoucher)) {
        showMessage(this, QStringLiteral("Only the owner can edit a saved transaction"), 4000);
        return;
    }
    QPointer<ExpenseFormScreen> self(this);
    const std::optional<QString> reason = m_dialogs.reason(window(), editReasonPrompt());
    if (!self || !reason)
        return;
    m_saving = true;
    refreshSplit();
    editVoucher(db, expenseChanges(*m_saved, m_loadedHeadLabel, m_loadedPartyLabel, d),
                auditUserOf(m_context.currentUser()), expenseEditRow(d), {}, *reason, *m_voucherId)
        .then(this,
              [this] {
                  emit saved();
                  finish();
              })
        .onFailed(this, [this](const std::exception &) { failed(std::current_exception()); });
}

void ExpenseFormScreen::failed(std::exception_ptr error)
{
    m_saving = false;
    refreshSplit();
    showMessage(this, errorText(FailedAction::save, error));
}

void ExpenseFormScreen::finish()
{
    if (m_close)
        m_close();
}

void ExpenseFormScreen::leave()
{
    m_edits.leave(this, [this] { finish(); });
}

void ExpenseFormScreen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        save();
        return;
    }
    QWidget::keyPressEvent(event);
}
