/*
 * Three job-work pages live here: one shows a challan and can cancel it, one records what came
 * back against it, and one raises a new challan. Each keeps its state in a Parts object and starts
 * database work that answers later through callbacks, so the page must cope with the time in
 * between. On the two forms save() checks what was typed, stops with a message at the first
 * problem, and only then sets the page busy and writes. On the challan's own page a return and a
 * cancellation both lead back to reload(), which brings the pending quantities, banner and buttons
 * up to date.
 */
#include "features/manufacturing/jobwork_challan_screens.h"

#include "core/format/format.h"
#include "core/format/typed_number.h"
#include "core/platform/clock.h"
#include "core/platform/future_steps.h"
#include "core/theme/status_chip_colors.h"
#include "features/common/busy_button.h"
#include "features/common/company_context.h"
#include "features/common/day_picker.h"
#include "features/common/divider.h"
#include "features/common/entry_form_parts.h"
#include "features/common/error_text.h"
#include "features/common/goods_line_actions.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/pickers.h"
#include "features/common/screen_parts.h"
#include "features/common/when_done.h"
#include "services/auth/current_user.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

using goodsform::detailText;

// ---- the challan --------------------------------------------------------------------------------------------

struct JobWorkChallanDetailScreen::Parts
{
    // Kept for the page's whole life: each read, the return form and the cancellation all name the
    // challan by it.
    int64_t challanId;
    Actions actions{};
};

// The base class is built before m, so actions.close is copied out while `actions` is still whole;
// the rest is then moved into Parts. From there on the body must use m->actions, not the
// parameter.
JobWorkChallanDetailScreen::JobWorkChallanDetailScreen(CompanyContext &context, int64_t challanId, Actions actions,
                                                       QWidget *parent)
    : RecordPageOf(QStringLiteral("Delivery Challan"), actions.close, parent), m_context(context),
      m(new Parts{.challanId = challanId, .actions = std::move(actions)})
{
    setObjectName(QStringLiteral("jobWorkChallanDetailScreen"));
    goodsform::defaultCancelQuestions(
        m->actions.confirmCancel, m->actions.askReason, QStringLiteral("Cancel this challan?"),
        QStringLiteral("The material is treated as never having moved. This cannot be undone."), {},
        QStringLiteral("Cancel challan"));
    // The query is handed over as a function, not a future, so that it can be run again for a
    // fresh read. It takes the id from m, which therefore has to outlive it.
    readWith([this] { return challanDetail(m_context.database(), m->challanId); },
             QStringLiteral("That challan no longer exists"));
}

JobWorkChallanDetailScreen::~JobWorkChallanDetailScreen()
{
    // Members are destroyed before QWidget's own destructor deletes the child widgets. The
    // children have to go here, while m still exists, or a signal sent by a dying child could run
    // a lambda that reads freed Parts.
    deleteChildrenFirst(this);
}

// Fills a new body from detail() on each call instead of updating old labels, so a row or banner
// that no longer applies cannot linger. The body is put on show by the last call, once its rows
// are in.
void JobWorkChallanDetailScreen::showDetail()
{
    const JobWorkChallan &c = detail()->challan;
    QVBoxLayout *column = newRecord();
    QWidget *body = column->parentWidget();
    // Decides only about the buttons at the end: a challan in any other status is shown without
    // them.
    const bool open = c.status == QLatin1String("open");
    // Cancelled is tested before overdue, so a cancelled challan that is past its return date gets
    // one banner, the cancellation with its reason. Without a stored reason the second line is
    // empty.
    if (c.status == QLatin1String("cancelled"))
        column->addWidget(
            goodsform::toneCard(StatusTone::alert, Glyph::block, QStringLiteral("This challan is cancelled"),
                                c.cancelReason.value_or(QString()), QStringLiteral("cancelledBanner"), body));
    else if (jobWorkOverdue(c.status, c.expectedReturnDate, m_context.clock().now()))
        column->addWidget(
            goodsform::toneCard(StatusTone::alert, Glyph::warning, QStringLiteral("Overdue"),
                                QStringLiteral("Past its expected return date. Check with your accountant on GST "
                                               "treatment if this stays unreturned."),
                                QStringLiteral("overdueBanner"), body));
    const QString docNo = jobWorkDocNo(c.direction, c.number, c.docNo);
    // Any direction but "sent" reads as "Received from", the same split the new-challan form
    // makes.
    column->addWidget(detailText(
        docNo + QStringLiteral(" · ") +
            (c.direction == QLatin1String("sent") ? QStringLiteral("Sent to") : QStringLiteral("Received from")) +
            QLatin1Char(' ') + detail()->party.name,
        QStringLiteral("challanHeading"), body, "heading"));
    QString dates = dmy(c.date);
    if (c.expectedReturnDate)
        dates += QStringLiteral(" · expected back ") + dmy(*c.expectedReturnDate);
    column->addWidget(detailText(dates, QStringLiteral("challanDates"), body, "secondary"));
    // A purpose can be absent or stored as empty text; both leave the row out, and the notes
    // further down follow the same rule.
    if (c.purpose && !c.purpose->isEmpty())
        column->addWidget(detailText(QStringLiteral("Purpose: ") + *c.purpose, QStringLiteral("purposeText"), body));
    column->addWidget(divider(body));
    column->addWidget(detailText(QStringLiteral("Items"), QStringLiteral("itemsHeading"), body, "heading"));
    for (const JobWorkDetailLine &l : detail()->lines) {
        auto *row = new QWidget(body);
        row->setObjectName(QStringLiteral("challanLine"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        auto *left = new QVBoxLayout;
        left->addWidget(detailText(l.itemName, QStringLiteral("lineItemName"), row, nullptr, true));
        // The label is added even when the line has no description, with empty text.
        left->addWidget(
            detailText(l.line.description.value_or(QString()), QStringLiteral("lineDescription"), row, "secondary"));
        // The stretch of 1 gives the name and description the spare width and keeps the quantities
        // at the right edge.
        h->addLayout(left, 1);
        auto *right = new QVBoxLayout;
        QLabel *sent = detailText(QStringLiteral("Sent ") + qty(l.line.qty) + QLatin1Char(' ') + l.itemUnit,
                                  QStringLiteral("lineSent"), row);
        sent->setAlignment(Qt::AlignRight);
        // The pending quantity arrives with the detail and is only formatted here. A line of 10
        // with 4 pending reads "Sent 10" and its unit, then "Pending 4" without one.
        QLabel *pending =
            detailText(QStringLiteral("Pending ") + qty(l.pendingQty), QStringLiteral("linePending"), row, "secondary");
        pending->setAlignment(Qt::AlignRight);
        right->addWidget(sent);
        right->addWidget(pending);
        h->addLayout(right);
        column->addWidget(row);
    }
    if (c.notes && !c.notes->isEmpty())
        column->addWidget(detailText(QStringLiteral("Notes: ") + *c.notes, QStringLiteral("notesText"), body));
    if (open)
        addActions(column);
    showRecord();
}

// The two rights are checked apart, so a user may see both buttons, either one or neither.
// showDetail() calls this only for an open challan.
void JobWorkChallanDetailScreen::addActions(QVBoxLayout *column)
{
    // The buttons belong to the record's body, not to the page, so they go when that body is
    // deleted.
    QWidget *body = column->parentWidget();
    if (m_context.currentUser().can(auth::Permission::createVoucher)) {
        auto *record = new QPushButton(QStringLiteral("Record Return"), body);
        record->setObjectName(QStringLiteral("recordReturnButton"));
        record->setProperty("filled", true);
        // Inside a dialog a push button is an auto-default one, which Enter can press; turning
        // that off keeps Enter from starting a return.
        record->setAutoDefault(false);
        setGlyphIcon(record, Glyph::undo, 18, QPalette::HighlightedText);
        column->addSpacing(8);
        column->addWidget(record);
        connect(record, &QPushButton::clicked, this, [this] {
            // The action is optional. Calling an empty std::function throws, so without one the
            // click does nothing.
            if (m->actions.recordReturn)
                m->actions.recordReturn(m->challanId, [self = QPointer<JobWorkChallanDetailScreen>(this)] {
                    // The return form may call back after this page is gone; the QPointer is null
                    // by then and the reload is skipped.
                    if (self)
                        self->reload();
                });
        });
    }
    if (m_context.currentUser().can(auth::Permission::cancelVoucher)) {
        auto *cancel = new QPushButton(QStringLiteral("Cancel challan"), body);
        cancel->setObjectName(QStringLiteral("cancelChallanButton"));
        cancel->setAutoDefault(false);
        setGlyphIcon(cancel, Glyph::block, 18, QPalette::ButtonText);
        column->addWidget(cancel);
        connect(cancel, &QPushButton::clicked, this, [this] { cancelChallan(); });
    }
}

// Callable from outside as well as from the button, so it repeats the status and right checks that
// decide whether the button is shown.
void JobWorkChallanDetailScreen::cancelChallan()
{
    // detail() has nothing to offer until a read has succeeded, so it is tested before the status
    // is looked at.
    if (!detail() || detail()->challan.status != QLatin1String("open") ||
        !m_context.currentUser().can(auth::Permission::cancelVoucher))
        return;
    goodsform::cancelAfterAsking(
        this, m->actions.confirmCancel, m->actions.askReason,
        [this](const QString &reason) {
            // The query's future carries an int while cancelAfterAsking() expects one without a
            // value; the added step drops the number. A failure is not handled here, as
            // cancelAfterAsking() reports it before reloading.
            return futures::next(
                cancelJobWorkChallan(m_context.database(), m_context.clock(), m->challanId, reason.trimmed()),
                [](int) {});
        },
        [this] { reload(); });
}

// ---- a return -----------------------------------------------------------------------------------------------

struct JobWorkReturnFormScreen::Parts
{
    int64_t challanId;
    // Starts as the moment the form opened, time included. Picking a day replaces it with the
    // start of that day.
    QDateTime date{};
    // One entry for each card on show, in the same order; lines already back have none. The field
    // pointers in it are not owned: the cards' widgets are.
    std::vector<ReturnLine> lines{};
    // Stays false while the read is running and when the challan is not found, and save() does
    // nothing until it is true.
    bool loaded = false;
    QPushButton *dateButton = nullptr;
    QLabel *nothingPending = nullptr;
    QVBoxLayout *cards = nullptr;
    QPlainTextEdit *notes = nullptr;
};

JobWorkReturnFormScreen::JobWorkReturnFormScreen(CompanyContext &context, int64_t challanId,
                                                 std::function<void()> close, QWidget *parent)
    : FormPage(QStringLiteral("Record Return"), std::move(close), parent, 640), m_context(context),
      m(new Parts{.challanId = challanId, .date = context.clock().now()})
{
    setObjectName(QStringLiteral("jobWorkReturnFormScreen"));
    // The date is the form's own, beside what its fields hold.
    edits().setValues([this] { return formValues(this) << m->date.toString(Qt::ISODate); });
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    m->dateButton = goodsform::addDateRow(column, form);
    // The text is set after showDateOn(), so the button ends up reading just the date whatever
    // that call wrote on it.
    const auto showDate = [this] {
        showDateOn(m->dateButton, m->date);
        m->dateButton->setText(dmy(m->date));
    };
    showDate();
    connect(m->dateButton, &QPushButton::clicked, this, [this, showDate] {
        // Leaving the picker without a day gives no value, and the date stays as it was.
        if (const auto day = pickDay(this, m->date.date())) {
            m->date = day->startOfDay();
            showDate();
        }
    });
    m->nothingPending = detailText(QStringLiteral("Everything on this challan is already back."),
                                   QStringLiteral("nothingPendingText"), form, "secondary");
    // Hidden until the lines are known; otherwise the form would say that everything is back
    // before the read has answered.
    m->nothingPending->hide();
    column->addWidget(m->nothingPending);
    // An empty layout holds the place between the date and the notes, so cards that arrive after
    // the read still land above the notes.
    m->cards = new QVBoxLayout;
    m->cards->setSpacing(8);
    column->addLayout(m->cards);
    m->notes = goodsform::addNotes(column, form);
    addSaveButton(QStringLiteral("Save Return"));
    // Only the starting choice: showLines() moves it to the first quantity field when something is
    // pending.
    setFirstField(m->dateButton);
    setLoader([this] { loadChallan(); });
    loadChallan();
}

JobWorkReturnFormScreen::~JobWorkReturnFormScreen()
{
    // The click and edit-tracking lambdas read m, so the widgets must go before Parts does.
    deleteChildrenFirst(this);
}

bool JobWorkReturnFormScreen::isLoaded() const
{
    return m->loaded;
}

// Counts the lines still pending, not all of the challan's lines; it is 0 until the read has come
// back.
int JobWorkReturnFormScreen::lineCount() const
{
    return static_cast<int>(m->lines.size());
}

void JobWorkReturnFormScreen::loadChallan()
{
    load(challanDetail(m_context.database(), m->challanId), [this](const std::optional<JobWorkChallanDetail> &detail) {
        // A missing challan ends here with `loaded` still false, so a later submit() has no
        // effect.
        if (!detail) {
            showEmpty(QStringLiteral("That challan no longer exists"));
            return;
        }
        showLines(*detail);
        m->loaded = true;
        ready();
    });
}

// Makes a card for each line still pending and keeps its two fields beside the line, where save()
// reads them back.
void JobWorkReturnFormScreen::showLines(const JobWorkChallanDetail &detail)
{
    QWidget *form = this->form();
    for (const JobWorkDetailLine &l : detail.lines) {
        // Pending quantities are doubles, so a tiny remainder counts as fully returned: 0.00004
        // gets no card, 0.5 does.
        if (!(l.pendingQty > 0.0001))
            continue;
        auto *card = new QFrame(form);
        card->setObjectName(QStringLiteral("returnCard"));
        card->setProperty("card", true);
        auto *cardColumn = new QVBoxLayout(card);
        cardColumn->setContentsMargins(12, 8, 12, 10);
        QLabel *title =
            detailText(l.itemName + QStringLiteral(" — pending ") + qty(l.pendingQty) + QLatin1Char(' ') + l.itemUnit,
                       QStringLiteral("returnLineTitle"), card);
        QFont semi = title->font();
        semi.setWeight(QFont::DemiBold);
        title->setFont(semi);
        cardColumn->addWidget(title);
        auto *fields = new QHBoxLayout;
        ReturnLine line{l};
        // Each tuple carries the address of one of the line's pointers, so `*field = ...` stores
        // the new widget in `line` itself. The returned quantity starts blank, the scrap at 0.
        for (auto [field, caption, name, text] :
             {std::tuple{&line.returned, QStringLiteral("Qty returned"), QStringLiteral("returnedField"), QString()},
              std::tuple{&line.scrap, QStringLiteral("Scrap/wastage"), QStringLiteral("scrapField"),
                         QStringLiteral("0")}}) {
            auto *cell = new QVBoxLayout;
            cell->addWidget(makeFieldCaption(caption, card));
            *field = makeTextField(card, name);
            (*field)->setText(text);
            (*field)->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            cell->addWidget(*field);
            fields->addLayout(cell, 1);
        }
        cardColumn->addLayout(fields);
        m->cards->addWidget(card);
        // push_back copies the line, so it has to follow the loop: an earlier copy would hold null
        // fields for save() to read.
        m->lines.push_back(line);
    }
    // With no line above the threshold the message appears and saving is switched off, since there
    // is nothing to record.
    m->nothingPending->setVisible(m->lines.empty());
    saveButton()->setEnabled(!m->lines.empty());
    // What came back is typed first.
    if (!m->lines.empty())
        setFirstField(m->lines.front().returned);
}

// Reads all cards before writing anything, so one unreadable quantity stops the whole return and
// not just its own line.
void JobWorkReturnFormScreen::save()
{
    if (isBusy() || !m->loaded || m->lines.empty())
        return;
    std::vector<NewJobWorkReturnLine> lines;
    for (const ReturnLine &l : m->lines) {
        const typedtext::Reading returnedRead = typedtext::parseQuantity(l.returned->text());
        const typedtext::Reading scrapRead = typedtext::parseQuantity(l.scrap->text());
        // The message names the item. When both fields are unreadable it gives the returned
        // quantity's problem, and the scrap's comes up at the next try.
        if (!returnedRead.ok() || !scrapRead.ok()) {
            showMessage(this,
                        l.line.itemName + QStringLiteral(": ") +
                            (returnedRead.ok() ? scrapRead.message : returnedRead.message),
                        4000);
            return;
        }
        const double returned = returnedRead.value;
        const double scrap = scrapRead.value;
        // Scrap alone is enough to record a line: 0 returned with 2 scrap is kept, while 0 and 0
        // is left out.
        if (returned > 0 || scrap > 0)
            lines.push_back(NewJobWorkReturnLine{l.line.line.id, returned, scrap, std::nullopt});
    }
    if (lines.empty()) {
        showMessage(this, QStringLiteral("Enter a returned or scrap quantity for at least one item"), 4000);
        return;
    }
    // Set before the write starts, so a second Enter or click meets the isBusy() check above and
    // cannot record the return twice.
    setBusy(true);
    const QString notes = m->notes->toPlainText().trimmed();
    onResult(
        recordJobWorkReturn(m_context.database(), m->challanId, m->date, lines,
                            notes.isEmpty() ? std::nullopt : std::optional<QString>(notes)),
        this, [this] { finish(); }, [this](std::exception_ptr error) { saveFailed(error); });
}

// ---- a new challan ------------------------------------------------------------------------------------------

struct JobWorkChallanFormScreen::Parts
{
    // Kept as the caller gave it; only equality with "sent" matters, and save() writes one of two
    // fixed words instead of this text.
    QString direction{};
    Actions actions{};
    QDateTime date{};
    // No value means no return date was agreed, and it is saved that way.
    std::optional<QDateTime> expected{};
    std::optional<Party> party{};
    ItemLinesEditor *editor = nullptr;
    QPushButton *partyButton = nullptr;
    QPushButton *dateButton = nullptr;
    QPushButton *expectedButton = nullptr;
    QLineEdit *purpose = nullptr;
    QPlainTextEdit *notes = nullptr;
};

JobWorkChallanFormScreen::JobWorkChallanFormScreen(CompanyContext &context, const QString &direction, Actions actions,
                                                   QWidget *parent)
    : FormPage(direction == QLatin1String("sent") ? QStringLiteral("Send Material Out")
                                                  : QStringLiteral("Receive Material In"),
               actions.close, parent, 640),
      m_context(context), m(std::make_unique<Parts>())
{
    m->direction = direction;
    m->actions = std::move(actions);
    m->date = context.clock().now();
    setObjectName(QStringLiteral("jobWorkChallanFormScreen"));
    // The default pickers must be in place before the party button is made: addPartyButton() takes
    // its function by value, so one set later would never reach the button.
    if (!m->actions.pickParty)
        m->actions.pickParty = [this](QWidget *caller) { return pickParty(caller, m_context.database()); };
    if (!m->actions.pickItem)
        m->actions.pickItem = [this](QWidget *caller) { return pickItem(caller, m_context.database()); };
    // The party and the dates are the form's own, beside what its fields hold.
    edits().setValues([this] {
        // An unset party counts as 0 and an unset return date as empty text, so the list keeps its
        // length and a later choice shows up as a changed value.
        return formValues(this) << QString::number(m->party ? m->party->id : 0) << m->date.toString(Qt::ISODate)
                                << (m->expected ? m->expected->toString(Qt::ISODate) : QString());
    });
    QWidget *form = this->form();
    QVBoxLayout *column = this->column();
    m->partyButton =
        goodsform::addPartyButton(column, form, m->actions.pickParty, [this](const Party &party) { setParty(party); });
    std::tie(m->dateButton, m->expectedButton) = goodsform::addDatePair(column, form, QStringLiteral("expectedButton"));
    connect(m->dateButton, &QPushButton::clicked, this, [this] {
        if (const auto day = pickDay(this, m->date.date()))
            setDate(day->startOfDay());
    });
    connect(m->expectedButton, &QPushButton::clicked, this, [this] {
        // The picker opens on the return date already chosen, or else on the challan's own date.
        if (const auto day = pickDay(this, m->expected.value_or(m->date).date())) {
            m->expected = day->startOfDay();
            // The date itself does not change; setDate() is called because it also rewrites the
            // return-date button.
            setDate(m->date);
        }
    });
    column->addWidget(makeFieldCaption(QStringLiteral("Purpose"), form));
    m->purpose = new QLineEdit(form);
    m->purpose->setObjectName(QStringLiteral("purposeField"));
    m->purpose->setPlaceholderText(QStringLiteral("e.g. Stitching, electroplating, powder coating"));
    column->addWidget(m->purpose);
    column->addWidget(divider(form, QStringLiteral("divider")));
    ItemLinesEditor::Card card;
    // The order of the columns matters: save() reads cell 0 as the declared value and cell 1 as
    // the description. The quantity is no column here; it comes from the line's qtyText.
    card.columns = {
        {.caption = QStringLiteral("Declared value/unit"),
         .name = QStringLiteral("valueField"),
         .initial = [](const Item &) { return QStringLiteral("0"); },
         .read = typedtext::parseAmount,
         .note = QStringLiteral("For the challan, not taxed"),
         .noteName = QStringLiteral("valueNote")},
        {.caption = QStringLiteral("Description (optional)"),
         .name = QStringLiteral("descriptionField"),
         .placeholder = QStringLiteral("If what comes back is a different item"),
         .wide = true},
    };
    // Unlike the party's picker, this one is looked up in m->actions at the moment of the click.
    m->editor = goodsform::documentItems([this](QWidget *caller) { return m->actions.pickItem(caller); },
                                         std::move(card), form);
    column->addWidget(m->editor);
    m->notes = goodsform::addNotes(column, form);
    addSaveButton(QStringLiteral("Save Challan"));
    // Whom the material goes to or comes from, first.
    setFirstField(m->partyButton);
    showParty();
    // Gives both date buttons their first captions, the return-date one included.
    setDate(m->date);
    ready();
}

JobWorkChallanFormScreen::~JobWorkChallanFormScreen()
{
    deleteChildrenFirst(this);
}

bool JobWorkChallanFormScreen::isSent() const
{
    // Anything but "sent" counts as material received, in the title, the messages and the saved
    // record alike.
    return m->direction == QLatin1String("sent");
}

// Refers to the editor's own list, so it follows later edits and must not be kept beyond the
// screen.
const std::vector<ItemLine> &JobWorkChallanFormScreen::lines() const
{
    return m->editor->lines();
}

void JobWorkChallanFormScreen::showParty()
{
    goodsform::showPartyOn(m->partyButton, m->party,
                           isSent() ? QStringLiteral("Select job worker *") : QStringLiteral("Select customer *"));
}

// The party button's choice and a caller's preset both come through here, so the stored party and
// the button's text stay in step.
void JobWorkChallanFormScreen::setParty(const Party &party)
{
    m->party = party;
    showParty();
}

// Redraws both buttons from the stored values but leaves the expected return date alone, so moving
// the challan's date does not shift it.
void JobWorkChallanFormScreen::setDate(const QDateTime &date)
{
    m->date = date;
    showDateOn(m->dateButton, m->date);
    m->dateButton->setText(QStringLiteral("Date: ") + dmy(m->date));
    m->expectedButton->setText(m->expected ? QStringLiteral("Expected back: ") + dmy(*m->expected)
                                           : QStringLiteral("Expected return date (optional)"));
}

void JobWorkChallanFormScreen::addLine(const Item &item)
{
    m->editor->addItem(item);
}

void JobWorkChallanFormScreen::removeLine(size_t index)
{
    m->editor->removeLine(index);
}

// Checks in a fixed order, the party, then the editor's own complaint, then whether any quantity
// is left, and shows only the first problem found.
void JobWorkChallanFormScreen::save()
{
    if (isBusy())
        return;
    if (!m->party) {
        showMessage(this, isSent() ? QStringLiteral("Select the job worker") : QStringLiteral("Select the customer"),
                    4000);
        return;
    }
    // An empty text from problem() means the editor has no objection.
    if (const QString problem = m->editor->problem(); !problem.isEmpty()) {
        showMessage(this, problem, 4000);
        return;
    }
    NewJobWorkChallan challan;
    for (const ItemLine &l : m->editor->lines()) {
        const double q = typedtext::parseQuantity(l.qtyText).value;
        // Rows without a positive quantity are dropped without a message: rows of 5 and 0 save one
        // line. Written as !(q > 0), the test would drop a NaN too.
        if (!(q > 0))
            continue;
        const QString description = l.cells.value(1).trimmed();
        // The unit is copied from the item onto the line, and a blank description is passed as
        // none, not as empty text.
        challan.lines.push_back(
            NewJobWorkLine{l.item.id, q, typedtext::parseAmount(l.cells.value(0)).value, l.item.unit,
                           description.isEmpty() ? std::nullopt : std::optional<QString>(description)});
    }
    // Reached with an empty editor and also when each row was dropped above.
    if (challan.lines.empty()) {
        showMessage(this, QStringLiteral("Add at least one item with a quantity"), 4000);
        return;
    }
    const auto trimmedOrNone = [](const QString &text) {
        const QString t = text.trimmed();
        return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    };
    // Written out afresh, so the record holds exactly "sent" or "received" whatever other word the
    // form was opened with.
    challan.direction = isSent() ? QStringLiteral("sent") : QStringLiteral("received");
    challan.partyId = m->party->id;
    challan.date = m->date;
    challan.expectedReturnDate = m->expected;
    challan.purpose = trimmedOrNone(m->purpose->text());
    challan.notes = trimmedOrNone(m->notes->toPlainText());
    setBusy(true);
    // The new challan's id is not needed here: success only finishes the form, and an error goes
    // to saveFailed().
    onResult(
        createJobWorkChallan(m_context.database(), challan), this, [this](int64_t) { finish(); },
        [this](std::exception_ptr error) { saveFailed(error); });
}
