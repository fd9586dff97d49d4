#include "features/accounts/journal_entry_form_screen.h"

#include "core/format/format.h"
#include "data/database/app_database.h"
#include "data/database/journal_queries.h"
#include "features/accounts/entry_form_parts.h"
#include "features/auth/auth_widgets.h"
#include "features/common/amount_field.h"
#include "features/common/busy_button.h"
#include "features/common/day_picker.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/first_time_tip.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString _tipText = QStringLiteral(
    "For anything that is not a sale, purchase, payment or expense — a correction, a write-off, a loan, "
    "depreciation. Every line hits an account directly; debits must equal credits before this can be saved.");

// What a stored amount shows in its field: two decimals, or nothing for 0.
// A blank narration is stored as what the list shows for it, so the entry's lines read the same in a ledger.
const QString kBlankNarration = QStringLiteral("Journal entry");

} // namespace

// One editable line: its card and fields, the chosen party and the note it carries without showing it.
struct JournalEntryFormScreen::LineDraft
{
    QFrame *card = nullptr;
    QComboBox *account = nullptr;
    QToolButton *remove = nullptr;
    AmountField *debit = nullptr;
    AmountField *credit = nullptr;
    QPushButton *partyButton = nullptr;
    std::optional<Party> party;
    QString note;
};

JournalEntryFormScreen::JournalEntryFormScreen(AppDatabase &db, std::optional<int64_t> entryId, const QDateTime &now,
                                               std::function<void()> close, QWidget *parent)
    : FormPage(entryId ? QStringLiteral("Edit Journal Entry") : QStringLiteral("Journal Entry"), std::move(close),
               parent, 720),
      m_db(db), m_entryId(entryId), m_date(now)
{
    setObjectName(QStringLiteral("journalEntryFormScreen"));
    buildForm();
    setLoader([this] { load(manualJournalForm(m_db, m_entryId), [this](const ManualJournalForm &form) { _load(form); }); });
    retry();
}

JournalEntryFormScreen::~JournalEntryFormScreen() = default;

void JournalEntryFormScreen::buildForm()
{
    TitleBar *bar = titleBar();
    if (isEditing()) {
        m_deleteButton = new QToolButton(bar);
        m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
        m_deleteButton->setToolTip(QStringLiteral("Delete"));
        m_deleteButton->setAccessibleName(QStringLiteral("Delete"));
        m_deleteButton->setAutoRaise(true);
        m_deleteButton->setEnabled(false);
        setGlyphIcon(m_deleteButton, Glyph::remove, 22, QPalette::ButtonText);
        bar->addTrailing(m_deleteButton);
        connect(m_deleteButton, &QToolButton::clicked, this, [this] { _delete(); });
    }

    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    column->addWidget(new FirstTimeTip(m_db, QStringLiteral("journal_entry"), _tipText, Glyph::info, form));

    m_dateButton = addDateRow(column, QStringLiteral("dateButton"), form);
    showDateOn(m_dateButton, m_date);
    connect(m_dateButton, &QPushButton::clicked, this, [this] { pickDate(); });

    column->addWidget(makeFieldCaption(QStringLiteral("Narration"), form));
    m_narration = new QLineEdit(form);
    m_narration->setObjectName(QStringLiteral("narrationField"));
    m_narration->setPlaceholderText(QStringLiteral("What this entry is for"));
    column->addWidget(m_narration);

    column->addSpacing(6);
    m_linesLayout = new QVBoxLayout;
    m_linesLayout->setSpacing(8);
    column->addLayout(m_linesLayout);

    auto *addLineButton = new QPushButton(QStringLiteral("Add line"), form);
    addLineButton->setObjectName(QStringLiteral("addLineButton"));
    addLineButton->setProperty("flat", true);
    addLineButton->setAutoDefault(false);
    setGlyphIcon(addLineButton, Glyph::add, 18);
    auto *addRow = new QHBoxLayout;
    addRow->addWidget(addLineButton);
    addRow->addStretch();
    column->addLayout(addRow);
    connect(addLineButton, &QPushButton::clicked, this, [this] {
        LineDraft &line = addLine();
        line.account->setFocus();
        refresh();
    });

    m_totalsCard = new QFrame(form);
    m_totalsCard->setObjectName(QStringLiteral("totalsCard"));
    m_totalsCard->setProperty("card", true);
    auto *totals = new QGridLayout(m_totalsCard);
    totals->setContentsMargins(14, 12, 14, 12);
    totals->setVerticalSpacing(6);
    const auto amountLabel = [this](const QString &name) {
        auto *label = new QLabel(m_totalsCard);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    totals->addWidget(new QLabel(QStringLiteral("Total debit"), m_totalsCard), 0, 0);
    m_totalDebit = amountLabel(QStringLiteral("totalDebitText"));
    totals->addWidget(m_totalDebit, 0, 1);
    totals->addWidget(new QLabel(QStringLiteral("Total credit"), m_totalsCard), 1, 0);
    m_totalCredit = amountLabel(QStringLiteral("totalCreditText"));
    totals->addWidget(m_totalCredit, 1, 1);
    auto *divider = new QFrame(m_totalsCard);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    totals->addWidget(divider, 2, 0, 1, 2);
    m_balanceText = new QLabel(m_totalsCard);
    m_balanceText->setObjectName(QStringLiteral("balanceText"));
    m_balanceAmount = amountLabel(QStringLiteral("balanceAmountText"));
    for (QLabel *label : {m_balanceText, m_balanceAmount}) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    totals->addWidget(m_balanceText, 3, 0);
    totals->addWidget(m_balanceAmount, 3, 1);
    totals->setColumnStretch(0, 1);
    column->addSpacing(6);
    column->addWidget(m_totalsCard);

    addSaveButton(isEditing() ? QStringLiteral("Save changes") : QStringLiteral("Save entry"));
    saveButton()->setEnabled(false);
    setFirstField(m_narration);
}

void JournalEntryFormScreen::_load(const ManualJournalForm &form)
{
    m_accounts = form.accounts;
    // A second load (Retry) starts from no lines.
    while (!m_lines.empty()) {
        m_lines.back()->card->deleteLater();
        m_lines.pop_back();
    }
    if (form.entry) {
        m_date = form.entry->date;
        m_narration->setText(form.entry->narration.value_or(QString()));
    }
    for (const JournalLine &stored : form.lines) {
        LineDraft &line = addLine();
        line.account->setCurrentIndex(line.account->findData(QVariant::fromValue<qlonglong>(stored.accountId)));
        std::optional<Party> party;
        if (stored.partyId) {
            const auto found = std::find_if(form.parties.begin(), form.parties.end(),
                                            [&](const Party &p) { return p.id == *stored.partyId; });
            if (found != form.parties.end())
                party = *found;
        }
        setParty(line, party);
        line.debit->setValue(stored.debit, true);
        line.credit->setValue(stored.credit, true);
        line.note = stored.note.value_or(QString());
    }
    if (!isEditing()) {
        addLine();
        addLine();
    } else if (m_lines.size() < 2) {
        // A stored entry of one line shows two; a missing entry shows one.
        addLine();
    }
    showDateOn(m_dateButton, m_date);
    m_loaded = true;
    if (m_deleteButton)
        m_deleteButton->setEnabled(true);
    refresh();
    ready();
}

JournalEntryFormScreen::LineDraft &JournalEntryFormScreen::addLine()
{
    auto owned = std::make_unique<LineDraft>();
    LineDraft *line = owned.get();
    line->card = new QFrame(m_totalsCard->parentWidget());
    line->card->setObjectName(QStringLiteral("lineCard"));
    line->card->setProperty("card", true);
    auto *grid = new QGridLayout(line->card);
    grid->setContentsMargins(12, 10, 8, 10);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);

    grid->addWidget(makeFieldCaption(QStringLiteral("Account *"), line->card), 0, 0, 1, 2);
    auto *accountRow = new QHBoxLayout;
    line->account = new QComboBox(line->card);
    line->account->setObjectName(QStringLiteral("accountField"));
    line->account->setPlaceholderText(QStringLiteral("Choose an account"));
    line->account->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    line->account->setMinimumContentsLength(12);
    for (const Account &a : m_accounts)
        line->account->addItem(a.name, QVariant::fromValue<qlonglong>(a.id));
    line->account->setCurrentIndex(-1);
    accountRow->addWidget(line->account, 1);
    line->remove = new QToolButton(line->card);
    line->remove->setObjectName(QStringLiteral("removeLineButton"));
    line->remove->setToolTip(QStringLiteral("Remove this line"));
    line->remove->setAccessibleName(QStringLiteral("Remove this line"));
    line->remove->setAutoRaise(true);
    setGlyphIcon(line->remove, Glyph::close, 18, QPalette::ButtonText);
    accountRow->addWidget(line->remove);
    grid->addLayout(accountRow, 1, 0, 1, 2);

    grid->addWidget(makeFieldCaption(QStringLiteral("Debit"), line->card), 2, 0);
    grid->addWidget(makeFieldCaption(QStringLiteral("Credit"), line->card), 2, 1);
    grid->addWidget(makeRupeeField(line->debit, QStringLiteral("debitField"), line->card), 3, 0);
    grid->addWidget(makeRupeeField(line->credit, QStringLiteral("creditField"), line->card), 3, 1);

    line->partyButton = new QPushButton(line->card);
    line->partyButton->setObjectName(QStringLiteral("partyButton"));
    line->partyButton->setProperty("flat", true);
    line->partyButton->setAutoDefault(false);
    setGlyphIcon(line->partyButton, Glyph::person, 18, QPalette::ButtonText);
    auto *partyRow = new QHBoxLayout;
    partyRow->addWidget(line->partyButton);
    partyRow->addStretch();
    grid->addLayout(partyRow, 4, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    // Typing an amount on one side clears the other; emptying a side leaves the other alone.
    connect(line->debit, &QLineEdit::textEdited, line->card, [line](const QString &text) {
        if (!text.trimmed().isEmpty())
            line->credit->clear();
    });
    connect(line->credit, &QLineEdit::textEdited, line->card, [line](const QString &text) {
        if (!text.trimmed().isEmpty())
            line->debit->clear();
    });
    for (QLineEdit *field : {line->debit, line->credit})
        connect(field, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(line->remove, &QToolButton::clicked, this, [this, line] { removeLine(line); });
    connect(line->partyButton, &QPushButton::clicked, this, [this, line] { _pickParty(line); });

    setParty(*line, std::nullopt);
    m_linesLayout->addWidget(line->card);
    m_lines.push_back(std::move(owned));
    return *line;
}

void JournalEntryFormScreen::removeLine(LineDraft *line)
{
    if (m_lines.size() <= 2)
        return;
    const auto found = std::find_if(m_lines.begin(), m_lines.end(), [line](const auto &l) { return l.get() == line; });
    if (found == m_lines.end())
        return;
    QFrame *card = line->card;
    m_lines.erase(found);
    card->hide();
    card->deleteLater();
    refresh();
}

bool JournalEntryFormScreen::hasLine(const LineDraft *line) const
{
    return std::any_of(m_lines.begin(), m_lines.end(), [line](const auto &l) { return l.get() == line; });
}

void JournalEntryFormScreen::setParty(LineDraft &line, const std::optional<Party> &party)
{
    line.party = party;
    const QString text = party ? party->name : QStringLiteral("Party (optional)");
    // A button reads "&" as a shortcut mark.
    line.partyButton->setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    line.partyButton->setToolTip(party ? party->name : QString());
}

void JournalEntryFormScreen::_pickParty(LineDraft *line)
{
    journalPartyChoices(m_db).then(this, [this, line](QFuture<std::vector<Party>> done) {
        // The line may have been removed meanwhile.
        if (!hasLine(line))
            return;
        if (const auto error = authui::failureOf(done)) {
            showMessage(this, errorText(FailedAction::load, error));
            return;
        }
        const std::vector<Party> parties = done.result();
        auto *dialog = new QDialog(this);
        dialog->setObjectName(QStringLiteral("partyPicker"));
        dialog->setWindowTitle(QStringLiteral("Select party (optional)"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setModal(true);
        auto *column = new QVBoxLayout(dialog);
        auto *heading = authui::makeHeading(QStringLiteral("Select party (optional)"), dialog);
        column->addWidget(heading);
        auto *list = new QListWidget(dialog);
        list->setObjectName(QStringLiteral("partyList"));
        list->addItem(QStringLiteral("None"));
        for (const Party &p : parties)
            list->addItem(p.name);
        list->setCurrentRow(0);
        column->addWidget(list, 1);
        dialog->resize(380, std::max(260, window() ? window()->height() / 2 : 400));
        // Whatever ends the dialog sets the line: the party chosen, or none ("None", or closed without a choice).
        auto chosen = std::make_shared<std::optional<Party>>();
        const auto pick = [dialog, list, parties, chosen](QListWidgetItem *item) {
            const int row = list->row(item);
            if (row > 0)
                *chosen = parties.at(static_cast<size_t>(row - 1));
            dialog->accept();
        };
        connect(list, &QListWidget::itemClicked, dialog, pick);
        connect(list, &QListWidget::itemActivated, dialog, pick);
        connect(dialog, &QDialog::finished, this, [this, line, chosen](int) {
            if (hasLine(line))
                setParty(*line, *chosen);
        });
        dialog->open();
        list->setFocus();
    });
}

void JournalEntryFormScreen::pickDate()
{
    if (const auto day = pickDay(this, m_date.date())) {
        m_date = day->startOfDay();
        showDateOn(m_dateButton, m_date);
    }
}

std::vector<JournalDraftLine> JournalEntryFormScreen::drafts() const
{
    std::vector<JournalDraftLine> out;
    for (const auto &line : m_lines) {
        JournalDraftLine d;
        const QVariant id = line->account->currentData();
        if (line->account->currentIndex() >= 0 && id.isValid())
            d.accountId = id.toLongLong();
        if (line->party)
            d.partyId = line->party->id;
        d.debit = line->debit->text();
        d.credit = line->credit->text();
        d.note = line->note;
        out.push_back(std::move(d));
    }
    return out;
}

JournalTotals JournalEntryFormScreen::totals() const
{
    return journalTotals(drafts());
}

QList<QFrame *> JournalEntryFormScreen::lineCards() const
{
    QList<QFrame *> cards;
    for (const auto &line : m_lines)
        cards << line->card;
    return cards;
}

void JournalEntryFormScreen::refresh()
{
    const JournalTotals t = totals();
    m_totalDebit->setText(inr(t.debit));
    m_totalCredit->setText(inr(t.credit));
    m_balanceText->setText(t.balanced ? QStringLiteral("Balanced") : QStringLiteral("Out of balance by"));
    m_balanceAmount->setText(t.balanced ? QString() : inr(std::fabs(t.difference)));
    if (m_totalsCard->property("success").toBool() != t.balanced) {
        m_totalsCard->setProperty("success", t.balanced);
        m_totalsCard->style()->unpolish(m_totalsCard);
        m_totalsCard->style()->polish(m_totalsCard);
    }
    const bool several = m_lines.size() > 2;
    for (const auto &line : m_lines)
        line->remove->setVisible(several);
    saveButton()->setEnabled(m_loaded && !saveButton()->isBusy() && t.balanced);
}

void JournalEntryFormScreen::setSaving(bool saving)
{
    saveButton()->setBusy(saving);
    if (m_deleteButton)
        m_deleteButton->setEnabled(!saving && m_loaded);
    if (!saving)
        refresh();
}

void JournalEntryFormScreen::submit()
{
    if (!m_loaded || !saveButton()->isEnabled() || isBusy())
        return;
    // Every refused amount shows its message under its field; the first one is focused.
    bool amountsRead = true;
    for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it)
        for (AmountField *field : {(*it)->credit, (*it)->debit})
            amountsRead = field->accept() && amountsRead;
    if (!amountsRead)
        return;
    const auto result = journalPostings(drafts());
    if (const QString *refusal = std::get_if<QString>(&result)) {
        showMessage(this, *refusal);
        return;
    }
    const std::vector<Posting> postings = std::get<std::vector<Posting>>(result);
    const QString typed = m_narration->text().trimmed();
    const std::optional<QString> narration = typed.isEmpty() ? kBlankNarration : typed;

    setSaving(true);
    QFuture<int64_t> saving = m_entryId ? replaceManualJournal(m_db, *m_entryId, m_date, narration, postings)
                                        : postManualJournal(m_db, m_date, narration, postings);
    saving.then(this, [this](QFuture<int64_t> done) {
        if (const auto error = authui::failureOf(done)) {
            setSaving(false);
            saveFailed(error);
            return;
        }
        emit saved(done.result());
        finish();
    });
}

void JournalEntryFormScreen::_delete()
{
    if (!m_entryId || !m_loaded || saveButton()->isBusy())
        return;
    if (!confirm(this, QStringLiteral("Delete this journal entry?"),
                 QStringLiteral("This removes it from every account it touched. This cannot be undone."),
                 QStringLiteral("Delete")))
        return;
    setSaving(true);
    deleteManualJournal(m_db, *m_entryId).then(this, [this](QFuture<int> done) {
        if (const auto error = authui::failureOf(done)) {
            setSaving(false);
            showMessage(this, errorText(FailedAction::remove, error));
            return;
        }
        emit deleted();
        finish();
    });
}
