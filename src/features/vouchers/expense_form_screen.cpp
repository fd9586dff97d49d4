/*
 * The form that records or edits an expense or, with the same widgets and other words, an income.
 * The constructor builds the widgets, and load then reads the heads and the money accounts,
 * followed by the saved voucher when editing. The widgets and Parts hold what the user has
 * entered; refresh and refreshSplit bring the display into line with it after a change. On saving,
 * write collects everything through draft, checks it, and returns the row for the base page to
 * store.
 */
#include "features/vouchers/expense_form_screen.h"
#include "features/common/screen_parts.h"

#include "core/accounting/account_type.h"
#include "core/accounting/manual_entry.h"
#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/vouchers/records.h"
#include "data/database/vouchers/invoice_form_queries.h"
#include "data/database/vouchers/money_voucher_queries.h"
#include "data/database/vouchers/voucher_queries.h"
#include "features/common/entry_form_parts.h"
#include "features/common/amount_field.h"
#include "features/common/busy_button.h"
#include "features/common/company_context.h"
#include "features/common/error_text.h"
#include "features/common/first_time_tip.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/routes.h"
#include "features/common/message_bar.h"
#include "features/common/pickers.h"
#include "features/common/when_done.h"
#include "services/auth/current_user.h"

#include <QCheckBox>
#include <QPointer>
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

struct ExpenseFormScreen::Parts
{
    std::vector<Account> heads;
    // The chosen head is kept apart from the combo box, because refresh empties and refills the
    // box and selects the head again from this id.
    std::optional<int64_t> headId;
    std::optional<Party> party;
    // Set once both the heads and the money accounts are read; until then isReady is false.
    bool loaded = false;
    // The head and party names as the voucher was loaded, kept as the "before" side of the change
    // list that write makes for an edit.
    QString loadedHeadLabel;
    QString loadedPartyLabel;
    AmountField *amount = nullptr;
    QComboBox *headBox = nullptr;
    QComboBox *rateBox = nullptr;
    QCheckBox *inclusive = nullptr;
    QFrame *splitCard = nullptr;
    QLabel *taxable = nullptr;
    QLabel *gst = nullptr;
    QLabel *total = nullptr;
    QCheckBox *credit = nullptr;
    QPushButton *partyButton = nullptr;
    BusyButton *saveButton = nullptr;
};

ExpenseFormScreen::ExpenseFormScreen(CompanyContext &context, PageStack &pages, const QString &type,
                                     std::optional<int64_t> voucherId, std::function<void()> close,
                                     MoneyFormDialogs dialogs, QWidget *parent)
    : MoneyFormPage(context, type, voucherId, std::move(close), std::move(dialogs), parent), m_pages(pages),
      m(std::make_unique<Parts>())
{
    setObjectName(QStringLiteral("expenseFormScreen"));
    const QString kind = isExpense() ? QStringLiteral("Expense") : QStringLiteral("Income");
    setTitle(isEditing() ? QStringLiteral("Edit ") + kind : QStringLiteral("Record ") + kind);
    buildForm();
    // Needs the widgets of buildForm, and gives the save button its first text and the party
    // button its first state before any data has arrived.
    refresh();
    start([this] { load(); });
}

ExpenseFormScreen::~ExpenseFormScreen()
{
    // The children must go while m still exists. Left to the QWidget base, they would be deleted
    // after m, and a signal from a dying child could reach a handler that reads it.
    deleteChildrenFirst(this);
}

bool ExpenseFormScreen::isExpense() const
{
    return type() == QLatin1String("expense");
}

bool ExpenseFormScreen::isReady() const
{
    return m->loaded && MoneyFormPage::isReady();
}

AmountField *ExpenseFormScreen::amountField() const
{
    return m->amount;
}

void ExpenseFormScreen::buildForm()
{
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    column->addWidget(new FirstTimeTip(
        context().database(), QStringLiteral("expense_") + type(),
        isExpense() ? QStringLiteral("Everything you spend that is not stock goes here. It comes straight off your "
                                     "profit and, if there is GST on the bill, adds to your input credit.")
                    : QStringLiteral("Money earned outside your normal sales — commission, scrap, interest, rent "
                                     "received."),
        Glyph::lightbulb, form));

    column->addWidget(makeFieldCaption(QStringLiteral("Amount *"), form));
    column->addWidget(makeRupeeField(m->amount, QStringLiteral("amountField"), form));
    connect(m->amount, &QLineEdit::textChanged, this, [this] { refreshSplit(); });

    column->addSpacing(6);
    column->addWidget(makeFieldCaption(isExpense() ? QStringLiteral("Expense head *") : QStringLiteral("Income head *"),
                                       form));
    m->headBox = new QComboBox(form);
    m->headBox->setObjectName(QStringLiteral("headField"));
    m->headBox->setPlaceholderText(QStringLiteral("Choose a head"));
    column->addWidget(m->headBox);
    column->addWidget(makeSmallNote(QStringLiteral("headCaption"), QStringLiteral("Where this shows up in your Profit & Loss"),
                             form));
    connect(m->headBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 means that nothing is selected and leaves the earlier choice in headId alone.
        if (index >= 0)
            m->headId = m->headBox->itemData(index).toLongLong();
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
    m->rateBox = new QComboBox(form);
    m->rateBox->setObjectName(QStringLiteral("gstRateField"));
    // Each rate is stored as the item's data; split reads it back from there, and loadForEdit
    // finds the saved rate by it, so the label is only for show.
    for (double rate : kExpenseGstRates)
        m->rateBox->addItem(expenseGstRateLabel(rate), rate);
    rateColumn->addWidget(m->rateBox);
    gstRow->addLayout(rateColumn, 1);
    m->inclusive = new QCheckBox(QStringLiteral("Incl. GST"), form);
    m->inclusive->setObjectName(QStringLiteral("inclusiveSwitch"));
    m->inclusive->setChecked(true);
    gstRow->addWidget(m->inclusive, 0, Qt::AlignBottom);
    column->addLayout(gstRow);
    // Connected after the box is filled and the switch is ticked. Filling or ticking with the
    // connection in place could call refreshSplit, which writes to the split labels and the save
    // button, and these do not exist yet.
    connect(m->rateBox, &QComboBox::currentIndexChanged, this, [this] { refreshSplit(); });
    connect(m->inclusive, &QCheckBox::toggled, this, [this] { refreshSplit(); });

    m->splitCard = new QFrame(form);
    m->splitCard->setObjectName(QStringLiteral("splitCard"));
    m->splitCard->setProperty("card", true);
    auto *grid = new QGridLayout(m->splitCard);
    // Makes one line of the card and stores its value label in the Parts field passed by
    // reference, where refreshSplit finds it. Grid row 2 is taken by the rule, so the total goes
    // in row 3.
    const auto row = [&](int r, const QString &caption, QLabel *&value, const QString &name, bool bold) {
        auto *left = new QLabel(caption, m->splitCard);
        value = plainLabel(name, m->splitCard);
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
    row(0, QStringLiteral("Taxable value"), m->taxable, QStringLiteral("taxableValue"), false);
    row(1, isExpense() ? QStringLiteral("GST (input credit)") : QStringLiteral("GST (payable by you)"), m->gst,
        QStringLiteral("gstValue"), false);
    grid->addWidget(makeRule(m->splitCard), 2, 0, 1, 2);
    row(3, QStringLiteral("Total"), m->total, QStringLiteral("totalValue"), true);
    column->addWidget(m->splitCard);
    column->addWidget(makeRule(form));

    m->credit = new QCheckBox(isExpense() ? QStringLiteral("Not paid yet") : QStringLiteral("Not received yet"), form);
    m->credit->setObjectName(QStringLiteral("creditSwitch"));
    column->addWidget(m->credit);
    column->addWidget(makeSmallNote(QStringLiteral("creditCaption"),
                             isExpense() ? QStringLiteral("Keeps it on the supplier's account instead of cash")
                                         : QStringLiteral("Keeps it on the customer's account instead of cash"),
                             form));
    // A full refresh, not only the split, because the switch trades the money account for the
    // party button.
    connect(m->credit, &QCheckBox::toggled, this, [this] { refresh(); });

    m->partyButton = makePickButton(QStringLiteral("partyButton"), Glyph::person, form);
    connect(m->partyButton, &QPushButton::clicked, this, [this] { pickParty(); });
    column->addWidget(m->partyButton);

    addMoneyDateAndNote(isExpense() ? QStringLiteral("Paid from") : QStringLiteral("Received into"), 0,
                        QStringLiteral("Note"), QStringLiteral("Bill no., month, who…"));

    // Starts without a text; refreshSplit puts the total on it.
    m->saveButton = addSaveButton(QString());
    setFirstField(m->amount);
}

// Reads the heads, then the money accounts, and fills the form only when both are there. It runs
// when the form opens and again after a new head is saved, this time with that head's id in
// chooseHead; the second run selects the head and leaves the other entries as the user typed them.
void ExpenseFormScreen::load(std::optional<int64_t> chooseHead)
{
    Page::load(expenseHeads(context().database(), !isExpense()), [this, chooseHead](const std::vector<Account> &heads) {
        Page::load(invoiceform::moneyAccounts(context().database()),
                   [this, heads, chooseHead](const std::vector<Account> &money) {
                       m->heads = heads;
                       setMoneyAccounts(money);
                       // Set before refresh, which selects the head with this id while it refills
                       // the box.
                       if (chooseHead)
                           m->headId = chooseHead;
                       m->loaded = true;
                       refresh();
                       // The saved voucher is loaded only once. Without the editLoaded() test,
                       // adding a head during an edit would put the saved values back over the
                       // user's changes.
                       if (isEditing() && !editLoaded())
                           loadForEdit();
                       else if (!isEditing() && !chooseHead)
                           ready();
                   });
    });
}

void ExpenseFormScreen::loadForEdit()
{
    loadSaved([this](const SavedMoneyVoucherRows &rows) {
        const Voucher &v = rows.voucher;
        // The saved total already contains the tax, so it is entered with "Incl. GST" ticked. A
        // voucher of 1,000 and 180 tax comes back as 1,180 including GST, not as 1,000 with tax on
        // top.
        m->amount->setValue(v.total);
        m->inclusive->setChecked(true);
        const double rate = savedGstRate(v.subtotal, v.taxAmount);
        int rateIndex = m->rateBox->findData(rate);
        if (rateIndex < 0) {
            // A rate outside the fixed list (written elsewhere) is offered as it is.
            m->rateBox->addItem(expenseGstRateLabel(rate), rate);
            rateIndex = m->rateBox->count() - 1;
        }
        m->rateBox->setCurrentIndex(rateIndex);
        m->headId = v.accountId;
        // Whether the voucher is on credit is read from its party: one with a party opens with the
        // switch on.
        m->credit->setChecked(v.partyId.has_value());
        m->party = rows.party;
        // The name is looked up among the heads read by load, so it stays empty when the voucher
        // has no head or its head is not in that list.
        m->loadedHeadLabel.clear();
        for (const Account &head : m->heads)
            if (v.accountId && head.id == *v.accountId)
                m->loadedHeadLabel = head.name;
        m->loadedPartyLabel = rows.party ? rows.party->name : QString();
        editReady();
    });
}

// The one place where the split is worked out. The card, the save button and the draft all use it,
// so the total on the button is the total that is saved.
GstSplit ExpenseFormScreen::split() const
{
    return gstSplit(m->amount->value(), m->rateBox->currentData().toDouble(), m->inclusive->isChecked());
}

void ExpenseFormScreen::refresh()
{
    {
        // Emptying and refilling the box moves its current index. Unblocked, those signals would
        // reach the handler that writes headId, and a rebuild could change the user's choice.
        const QSignalBlocker quiet(m->headBox);
        m->headBox->clear();
        int index = -1;
        for (const Account &head : m->heads) {
            // Taken before the item is added, so the count is the place it is about to get: the
            // third head finds a count of 2 and lands at index 2. With no match the index stays -1
            // and the box shows its placeholder.
            if (m->headId && head.id == *m->headId)
                index = m->headBox->count();
            m->headBox->addItem(head.name, QVariant::fromValue<qlonglong>(head.id));
        }
        m->headBox->setCurrentIndex(index);
    }
    const bool onCredit = m->credit->isChecked();
    m->partyButton->setVisible(onCredit);
    m->partyButton->setText(
        m->party ? m->party->name
                 : (isExpense() ? QStringLiteral("Select supplier *") : QStringLiteral("Select customer *")));
    showMoneyAndDate(!onCredit);
    refreshSplit();
}

void ExpenseFormScreen::refreshSplit()
{
    const double rate = m->rateBox->currentData().toDouble();
    // At a rate of 0 the amount is the same with or without GST, so the switch has no effect and
    // is disabled, and the card is hidden. The total still goes on the save button.
    m->inclusive->setEnabled(rate != 0);
    const GstSplit s = split();
    m->splitCard->setVisible(rate > 0);
    m->taxable->setText(inr(s.taxable));
    m->gst->setText(inr(s.gst));
    m->total->setText(inr(s.total));
    m->saveButton->setIdleText((isEditing() ? QStringLiteral("Save changes — ") : QStringLiteral("Save — ")) +
                               inr(s.total));
}

void ExpenseFormScreen::pickParty()
{
    onResult(
        ::pickParty(this, context().database()), this,
        [this](const std::optional<Party> &party) {
            // Closing the picker without a choice gives no party and keeps the one picked before.
            if (party) {
                m->party = party;
                refresh();
            }
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

void ExpenseFormScreen::addHead()
{
    // The account form calls back later, when this form may already be closed; the QPointer is
    // then null and the new head is not loaded here.
    QPointer<ExpenseFormScreen> self(this);
    m_pages.open(route::AccountForm{.initialType = isExpense() ? AccountType::expense : AccountType::income,
                                    .saved = [self](const Account &account) {
                                        if (self)
                                            self->load(account.id);
                                    }});
}

ExpenseDraft ExpenseFormScreen::draft() const
{
    ExpenseDraft d;
    fillDraft(d);
    d.headId = m->headId;
    // The name comes from the same list the box is filled from; if no head matches, it keeps its
    // default.
    for (const Account &head : m->heads)
        if (m->headId && head.id == *m->headId)
            d.headName = head.name;
    d.split = split();
    d.onCredit = m->credit->isChecked();
    // A picked party goes into the draft even when the credit switch is off; onCredit carries the
    // switch separately.
    if (m->party) {
        d.partyId = m->party->id;
        d.partyName = m->party->name;
    }
    return d;
}

MoneyVoucherWrite ExpenseFormScreen::write()
{
    const ExpenseDraft d = draft();
    MoneyVoucherWrite w;
    // The check is made on the total with GST, not on the typed amount. A refusal returns at once,
    // with no row built.
    w.refusal = expenseRefusal(d.split.total, d.headId.has_value(), d.onCredit, d.partyId.has_value());
    if (w.refusal)
        return w;
    w.row = isEditing() ? expenseEditRow(d) : expenseRow(d);
    // Only an edit has a change list. It compares the saved voucher and the names it was loaded
    // with against the draft.
    if (isEditing())
        w.changes = expenseChanges(savedVoucher(), m->loadedHeadLabel, m->loadedPartyLabel, d);
    // Saving closes the form without a message.
    w.written = [this](const std::optional<SavedMoneyVoucher> &) { emit saved(); };
    return w;
}
