/*
 * Edits one manual journal entry as a set of debit and credit lines and saves it only when they
 * balance. The loader fetches the accounts, parties and any stored entry, and _load() turns them
 * into LineDraft cards; later changes to an amount or to the number of lines go through refresh(),
 * which recomputes the totals and decides whether Save is enabled. Both the totals and the save
 * read the fields through drafts(), so they work from the same text. Saving, deleting and fetching
 * parties are asynchronous, with setSaving() holding the buttons while a write runs. Handlers keep
 * raw LineDraft pointers, so those that run after a wait check hasLine() first.
 */
#include "features/accounts/journal_entry_form_screen.h"
#include "core/platform/clock.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "data/database/accounting/journal_queries.h"
#include "features/common/entry_form_parts.h"
#include "features/common/future_failure.h"
#include "features/common/amount_field.h"
#include "features/common/busy_button.h"
#include "features/common/day_picker.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/first_time_tip.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/labels.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"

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
    // The widgets belong to their Qt parents, with the card at the top, so destroying a LineDraft
    // frees none of them. Whoever drops a draft must also delete its card.
    QFrame *card = nullptr;
    QComboBox *account = nullptr;
    QToolButton *remove = nullptr;
    AmountField *debit = nullptr;
    AmountField *credit = nullptr;
    QPushButton *partyButton = nullptr;
    std::optional<Party> party;
    QString note;
};

struct JournalEntryFormScreen::Parts
{
    AppDatabase &db;
    // Empty for a new entry. This alone decides between posting and replacing on save, and whether
    // a delete button exists.
    std::optional<int64_t> entryId;
    QDateTime date;
    std::vector<Account> accounts{};
    std::vector<std::unique_ptr<LineDraft>> lines{};
    // Stays false until _load() has filled the form; Save, Delete and submit() all depend on it.
    bool loaded = false;
    QToolButton *deleteButton{};
    QPushButton *dateButton{};
    QLineEdit *narration{};
    QVBoxLayout *linesLayout{};
    QFrame *totalsCard{};
    QLabel *totalDebit{};
    QLabel *totalCredit{};
    QLabel *balanceText{};
    QLabel *balanceAmount{};
};

// The title tests the entryId parameter because isEditing() reads m, which does not exist until
// the base is built. The date starts as the context clock's current time and is replaced if a
// stored entry loads. The form is built before loading starts, as _load() writes into its widgets.
JournalEntryFormScreen::JournalEntryFormScreen(CompanyContext &context, std::optional<int64_t> entryId,
                                               std::function<void()> close, QWidget *parent)
    : FormPage(entryId ? QStringLiteral("Edit Journal Entry") : QStringLiteral("Journal Entry"), std::move(close),
               parent, 720),
      m(new Parts{.db = context.database(), .entryId = entryId, .date = context.clock().now()})
{
    setObjectName(QStringLiteral("journalEntryFormScreen"));
    buildForm();
    setLoader(
        [this] { load(manualJournalForm(m->db, m->entryId), [this](const ManualJournalForm &form) { _load(form); }); });
    retry();
}

// Children are deleted in the body, while m is alive. Their signals lead to handlers such as
// refresh() that read m, which is gone by the time the base destructors run.
JournalEntryFormScreen::~JournalEntryFormScreen()
{
    deleteChildrenFirst(this);
}

void JournalEntryFormScreen::buildForm()
{
    TitleBar *bar = titleBar();
    // A new entry has nothing to delete, so deleteButton stays null and later code tests it before
    // use. It starts disabled, and _load() enables it.
    if (isEditing()) {
        m->deleteButton = new QToolButton(bar);
        m->deleteButton->setObjectName(QStringLiteral("deleteButton"));
        m->deleteButton->setToolTip(QStringLiteral("Delete"));
        m->deleteButton->setAccessibleName(QStringLiteral("Delete"));
        m->deleteButton->setAutoRaise(true);
        m->deleteButton->setEnabled(false);
        setGlyphIcon(m->deleteButton, Glyph::remove, 22, QPalette::ButtonText);
        bar->addTrailing(m->deleteButton);
        connect(m->deleteButton, &QToolButton::clicked, this, [this] { _delete(); });
    }

    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    column->addWidget(new FirstTimeTip(m->db, QStringLiteral("journal_entry"), _tipText, Glyph::info, form));

    m->dateButton = addDateRow(column, QStringLiteral("dateButton"), form);
    showDateOn(m->dateButton, m->date);
    connect(m->dateButton, &QPushButton::clicked, this, [this] { pickDate(); });

    column->addWidget(makeFieldCaption(QStringLiteral("Narration"), form));
    m->narration = new QLineEdit(form);
    m->narration->setObjectName(QStringLiteral("narrationField"));
    m->narration->setPlaceholderText(QStringLiteral("What this entry is for"));
    column->addWidget(m->narration);

    column->addSpacing(6);
    m->linesLayout = new QVBoxLayout;
    m->linesLayout->setSpacing(8);
    column->addLayout(m->linesLayout);

    auto *addLineButton = new QPushButton(QStringLiteral("Add line"), form);
    addLineButton->setObjectName(QStringLiteral("addLineButton"));
    addLineButton->setProperty("flat", true);
    // Without this, a push button inside a dialog can become the one Enter presses, and Enter in a
    // field would add a line.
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

    m->totalsCard = new QFrame(form);
    m->totalsCard->setObjectName(QStringLiteral("totalsCard"));
    m->totalsCard->setProperty("card", true);
    auto *totals = new QGridLayout(m->totalsCard);
    totals->setContentsMargins(14, 12, 14, 12);
    totals->setVerticalSpacing(6);
    const auto amountLabel = [this](const QString &name) {
        auto *label = new QLabel(m->totalsCard);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    totals->addWidget(new QLabel(QStringLiteral("Total debit"), m->totalsCard), 0, 0);
    m->totalDebit = amountLabel(QStringLiteral("totalDebitText"));
    totals->addWidget(m->totalDebit, 0, 1);
    totals->addWidget(new QLabel(QStringLiteral("Total credit"), m->totalsCard), 1, 0);
    m->totalCredit = amountLabel(QStringLiteral("totalCreditText"));
    totals->addWidget(m->totalCredit, 1, 1);
    auto *divider = new QFrame(m->totalsCard);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    totals->addWidget(divider, 2, 0, 1, 2);
    m->balanceText = new QLabel(m->totalsCard);
    m->balanceText->setObjectName(QStringLiteral("balanceText"));
    m->balanceAmount = amountLabel(QStringLiteral("balanceAmountText"));
    for (QLabel *label : {m->balanceText, m->balanceAmount}) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    totals->addWidget(m->balanceText, 3, 0);
    totals->addWidget(m->balanceAmount, 3, 1);
    totals->setColumnStretch(0, 1);
    column->addSpacing(6);
    column->addWidget(m->totalsCard);

    addSaveButton(isEditing() ? QStringLiteral("Save changes") : QStringLiteral("Save entry"));
    saveButton()->setEnabled(false);
    setFirstField(m->narration);
}

void JournalEntryFormScreen::_load(const ManualJournalForm &form)
{
    // Must come before the first addLine(), which copies the accounts into the line's combo box
    // once, when the line is made.
    m->accounts = form.accounts;
    // A second load (Retry) starts from no lines.
    while (!m->lines.empty()) {
        m->lines.back()->card->deleteLater();
        m->lines.pop_back();
    }
    if (form.entry) {
        m->date = form.entry->date;
        m->narration->setText(form.entry->narration.value_or(QString()));
    }
    for (const JournalLine &stored : form.lines) {
        LineDraft &line = addLine();
        // findData() gives -1 for an account that is not in the list, which leaves the placeholder
        // showing and the line without an account.
        line.account->setCurrentIndex(line.account->findData(QVariant::fromValue<qlonglong>(stored.accountId)));
        std::optional<Party> party;
        if (stored.partyId) {
            // The line stores only a party id, while the draft needs the whole party for its name.
            // An id with no match in form.parties loads as no party.
            const auto found = std::find_if(form.parties.begin(), form.parties.end(),
                                            [&](const Party &p) { return p.id == *stored.partyId; });
            if (found != form.parties.end())
                party = *found;
        }
        setParty(line, party);
        line.debit->setValue(stored.debit, true);
        line.credit->setValue(stored.credit, true);
        // The note has no field on the card. It is carried in the draft so that drafts() can hand
        // it back when the entry is replaced.
        line.note = stored.note.value_or(QString());
    }
    // A new entry opens with two blank lines, the smallest number removeLine() will leave.
    if (!isEditing()) {
        addLine();
        addLine();
    } else if (m->lines.size() < 2) {
        // A stored entry of one line shows two; a missing entry shows one.
        addLine();
    }
    showDateOn(m->dateButton, m->date);
    // Set before refresh(), which keeps Save disabled while loaded is false; in the other order a
    // balanced entry would open with Save off until the next edit.
    m->loaded = true;
    if (m->deleteButton)
        m->deleteButton->setEnabled(true);
    refresh();
    ready();
}

// Appends a blank line and returns it for the caller to fill. The vector holds pointers, so the
// reference and the pointers captured by the handlers stay valid when it grows; they end when the
// line is removed or the form loads again.
JournalEntryFormScreen::LineDraft &JournalEntryFormScreen::addLine()
{
    auto owned = std::make_unique<LineDraft>();
    LineDraft *line = owned.get();
    // The totals card's parent is the form widget, so buildForm() must have made that card before
    // any line is added.
    line->card = new QFrame(m->totalsCard->parentWidget());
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
    for (const Account &a : m->accounts)
        line->account->addItem(a.name, QVariant::fromValue<qlonglong>(a.id));
    // Adding the first item can select it, so the selection is cleared to make the user choose an
    // account rather than accept the first.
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
    // This call and the next set line->debit and line->credit, so the connections to those fields
    // have to follow them.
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
        // The signal is textEdited, which fires for typing but not for clear() or setText().
        // Clearing the other side therefore does not bounce back, and values filled in by _load()
        // do not erase each other. With 500 in debit, typing 2 in credit empties debit and leaves
        // 2 in credit.
        if (!text.trimmed().isEmpty())
            line->credit->clear();
    });
    connect(line->credit, &QLineEdit::textEdited, line->card, [line](const QString &text) {
        if (!text.trimmed().isEmpty())
            line->debit->clear();
    });
    // textChanged also fires for changes made by code, so the totals follow when one side is
    // cleared by the other.
    for (QLineEdit *field : {line->debit, line->credit})
        connect(field, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(line->remove, &QToolButton::clicked, this, [this, line] { removeLine(line); });
    connect(line->partyButton, &QPushButton::clicked, this, [this, line] { _pickParty(line); });

    setParty(*line, std::nullopt);
    m->linesLayout->addWidget(line->card);
    m->lines.push_back(std::move(owned));
    return *line;
}

// Refuses to go below two lines, and ignores a line that is no longer in the vector.
void JournalEntryFormScreen::removeLine(LineDraft *line)
{
    if (m->lines.size() <= 2)
        return;
    const auto found =
        std::find_if(m->lines.begin(), m->lines.end(), [line](const auto &l) { return l.get() == line; });
    if (found == m->lines.end())
        return;
    // Copied out first, because erasing the draft destroys the object that line points to.
    QFrame *card = line->card;
    m->lines.erase(found);
    card->hide();
    // This runs inside the clicked signal of a button on the card, so deleting the card at once
    // would destroy the sender during its own signal. Hiding it makes it vanish until the event
    // loop deletes it.
    card->deleteLater();
    refresh();
}

// Compares addresses only and never reads through the pointer, so it can be asked about a line
// that has already been destroyed.
bool JournalEntryFormScreen::hasLine(const LineDraft *line) const
{
    return std::any_of(m->lines.begin(), m->lines.end(), [line](const auto &l) { return l.get() == line; });
}

void JournalEntryFormScreen::setParty(LineDraft &line, const std::optional<Party> &party)
{
    line.party = party;
    const QString text = party ? party->name : QStringLiteral("Party (optional)");
    // A button reads "&" as a shortcut mark.
    line.partyButton->setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    line.partyButton->setToolTip(party ? party->name : QString());
}

// Fetches the parties, then opens a window-modal list without blocking. The line can disappear
// during either wait, so it is looked up again after the fetch and when the dialog finishes.
void JournalEntryFormScreen::_pickParty(LineDraft *line)
{
    whenDone(journalPartyChoices(m->db), this, [this, line](QFuture<std::vector<Party>> done) {
        // The line may have been removed meanwhile.
        if (!hasLine(line))
            return;
        // The failure is checked before result(), which would throw the stored exception again.
        if (const auto error = failureOf(done)) {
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
        auto *heading = wrappedLabel(QStringLiteral("Select party (optional)"), dialog, "heading");
        column->addWidget(heading);
        auto *list = new QListWidget(dialog);
        list->setObjectName(QStringLiteral("partyList"));
        list->addItem(QStringLiteral("None"));
        for (const Party &p : parties)
            list->addItem(p.name);
        list->setCurrentRow(0);
        column->addWidget(list, 1);
        // Half the height of the window, but at least 260: a window 900 high gives 450, and one
        // 400 high gives 260.
        dialog->resize(380, std::max(260, window() ? window()->height() / 2 : 400));
        // Whatever ends the dialog sets the line: the party chosen, or none ("None", or closed without a choice).
        auto chosen = std::make_shared<std::optional<Party>>();
        // Row 0 is "None", so parties are shifted by one: row 3 picks parties[2], and row 0 leaves
        // the choice empty. The choice is shared through a pointer because each connection holds
        // its own copy of this lambda, and open() returns before any of them runs.
        const auto pick = [dialog, list, parties, chosen](QListWidgetItem *item) {
            const int row = list->row(item);
            if (row > 0)
                *chosen = parties.at(static_cast<size_t>(row - 1));
            dialog->accept();
        };
        connect(list, &QListWidget::itemClicked, dialog, pick);
        connect(list, &QListWidget::itemActivated, dialog, pick);
        // Listening to finished rather than accepted means that Escape also gets here, with an
        // empty choice that clears the party the line had.
        connect(dialog, &QDialog::finished, this, [this, line, chosen](int) {
            if (hasLine(line))
                setParty(*line, *chosen);
        });
        dialog->open();
        list->setFocus();
    });
}

// Cancelling keeps the date as it was. Picking a day sets the time to the start of that day, even
// when the same day is picked again.
void JournalEntryFormScreen::pickDate()
{
    if (const auto day = pickDay(this, m->date.date())) {
        m->date = day->startOfDay();
        showDateOn(m->dateButton, m->date);
    }
}

// Takes a snapshot of the lines in screen order, with amounts as the text typed. Unfinished lines
// are included: one without an account simply has no accountId, and judging that is left to the
// functions that receive the drafts.
std::vector<JournalDraftLine> JournalEntryFormScreen::drafts() const
{
    std::vector<JournalDraftLine> out;
    for (const auto &line : m->lines) {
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
    for (const auto &line : m->lines)
        cards << line->card;
    return cards;
}

// Brings the totals, remove buttons and Save into line with the fields. It has to run after every
// change to the amounts, the number of lines, loaded or the busy state.
void JournalEntryFormScreen::refresh()
{
    const JournalTotals t = totals();
    m->totalDebit->setText(inr(t.debit));
    m->totalCredit->setText(inr(t.credit));
    m->balanceText->setText(t.balanced ? QStringLiteral("Balanced") : QStringLiteral("Out of balance by"));
    // The difference can have either sign and the label gives no direction, so its size is shown:
    // -250 reads as out of balance by 250.
    m->balanceAmount->setText(t.balanced ? QString() : inr(std::fabs(t.difference)));
    // A style sheet does not pick up a changed property by itself, so the card is unpolished and
    // polished again. This happens only when the state flips, not on each keystroke. An unset
    // property reads as false, so an unbalanced form needs no restyling at first.
    if (m->totalsCard->property("success").toBool() != t.balanced) {
        m->totalsCard->setProperty("success", t.balanced);
        m->totalsCard->style()->unpolish(m->totalsCard);
        m->totalsCard->style()->polish(m->totalsCard);
    }
    const bool several = m->lines.size() > 2;
    for (const auto &line : m->lines)
        line->remove->setVisible(several);
    // The busy test matters because the fields still trigger refresh() during a write; without it
    // an edit could enable Save and start a second one.
    saveButton()->setEnabled(m->loaded && !saveButton()->isBusy() && t.balanced);
}

// Call with true before a write and with false only when it fails. The refresh() at the end works
// out Save again from the current totals, as the lines may have changed meanwhile.
void JournalEntryFormScreen::setSaving(bool saving)
{
    saveButton()->setBusy(saving);
    if (m->deleteButton)
        m->deleteButton->setEnabled(!saving && m->loaded);
    if (!saving)
        refresh();
}

// Checks run from the cheapest to the last before writing: form state, each amount field, then the
// entry as a whole through journalPostings(). Nothing is sent to the database unless all of them
// pass.
void JournalEntryFormScreen::submit()
{
    if (!m->loaded || !saveButton()->isEnabled() || isBusy())
        return;
    // Every refused amount shows its message under its field; the first one is focused.
    bool amountsRead = true;
    // Goes backwards, credit before debit, so that the last field to refuse, and so to take the
    // focus, is the first one on screen. accept() stands on the left of && so that it still runs
    // after an earlier refusal and each bad field gets its message.
    for (auto it = m->lines.rbegin(); it != m->lines.rend(); ++it)
        for (AmountField *field : {(*it)->credit, (*it)->debit})
            amountsRead = field->accept() && amountsRead;
    if (!amountsRead)
        return;
    // The result holds either a refusal text to show or the postings to save.
    const auto result = journalPostings(drafts());
    if (const QString *refusal = std::get_if<QString>(&result)) {
        showMessage(this, *refusal);
        return;
    }
    const std::vector<Posting> postings = std::get<std::vector<Posting>>(result);
    const QString typed = m->narration->text().trimmed();
    const std::optional<QString> narration = typed.isEmpty() ? kBlankNarration : typed;

    setSaving(true);
    // Both calls give the entry's id, which is passed on with saved() so that a listener can find
    // the entry.
    QFuture<int64_t> saving = m->entryId ? replaceManualJournal(m->db, *m->entryId, m->date, narration, postings)
                                         : postManualJournal(m->db, m->date, narration, postings);
    whenDone(saving, this, [this](QFuture<int64_t> done) {
        // A failed save leaves the form open with its contents and releases the buttons. On
        // success they stay held until finish(), so the entry cannot be sent twice.
        if (const auto error = failureOf(done)) {
            setSaving(false);
            saveFailed(error);
            return;
        }
        emit saved(done.result());
        finish();
    });
}

// Needs a stored, loaded entry and no write in progress, and goes ahead only once the user
// confirms. It shares setSaving() with submit(), so a delete and a save cannot overlap.
void JournalEntryFormScreen::_delete()
{
    if (!m->entryId || !m->loaded || saveButton()->isBusy())
        return;
    if (!confirm(this, QStringLiteral("Delete this journal entry?"),
                 QStringLiteral("This removes it from every account it touched. This cannot be undone."),
                 QStringLiteral("Delete")))
        return;
    setSaving(true);
    whenDone(deleteManualJournal(m->db, *m->entryId), this, [this](QFuture<int> done) {
        if (const auto error = failureOf(done)) {
            setSaving(false);
            showMessage(this, errorText(FailedAction::remove, error));
            return;
        }
        // Emitted before finish(), so listeners hear of the deletion before the form is told to
        // close.
        emit deleted();
        finish();
    });
}

bool JournalEntryFormScreen::isEditing() const { return m->entryId.has_value(); }
bool JournalEntryFormScreen::isLoaded() const { return m->loaded; }
const QDateTime &JournalEntryFormScreen::date() const { return m->date; }
