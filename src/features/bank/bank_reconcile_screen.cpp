/*
 * Shows one account's bank lines by status, as cards on which a line is matched, posted, ignored,
 * brought back or undone. The tab's status and a row limit, both held in m, define a database
 * watch; setStatus() and "Show more" change them and call subscribe(), which replaces the watch.
 * Each list the watch brings goes to showRows(), which builds the cards anew. The card buttons and
 * the two bulk buttons only write to the database and report messages or failures, and leave
 * redrawing to the watch. The bulk buttons work on the account's waiting lines and are off while
 * such a run lasts.
 */
#include "features/bank/bank_reconcile_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "features/bank/bank_match_sheet.h"
#include "features/common/card_parts.h"
#include "features/common/layout_items.h"
#include "features/common/ask_first.h"
#include "features/common/centred_column.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"
#include "services/auth/current_user.h"

#include <QScrollArea>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// One tab: the status its lines have in the database, the chip's label, and the text shown when
// the list is empty.
struct StatusTab
{
    const char *status;
    const char *label;
    const char *empty;
};
// The order here is the order of the chips. The statuses are compared with the bankstatus
// constants elsewhere on this screen, so the spellings must agree, or the bulk buttons would be
// missing from their tab.
const StatusTab kTabs[] = {
    {"pending", "To do", "Nothing waiting. Import a statement to start."},
    {"posted", "Posted", "Nothing posted from the bank yet."},
    {"ignored", "Ignored", "Nothing ignored."},
};

QString _postFailure(std::exception_ptr error)
{
    return QStringLiteral("Could not post: ") + describeFailure(error);
}

} // namespace

// Used twice, as the tooltip of a disabled "Undo" and as the message when _unpost() refuses.
const QString BankReconcileScreen::kUndoRefusal =
    QStringLiteral("Only a user who may delete vouchers can undo a posting.");

QString BankReconcileScreen::amountText(double amount)
{
    // The sign is written separately and inr() gets the absolute value, so no second minus can
    // appear: -250 becomes the minus sign followed by inr(250). Zero falls on the minus side, the
    // same split txnCard() uses for colour and arrow.
    return (amount > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + inr(std::abs(amount));
}

QString BankReconcileScreen::rulesMessage(const BankRuleOutcome &outcome)
{
    // Three matches with one posting read "3 matched, 1 posted". The hint about adding rules
    // depends on the matches alone.
    if (outcome.matched != 0)
        return QString::number(outcome.matched) + QStringLiteral(" matched, ") + QString::number(outcome.posted) +
               QStringLiteral(" posted");
    return QStringLiteral("No rule matched anything. Add rules from the toolbar.");
}

QString BankReconcileScreen::postAllMessage(const BankPostAllOutcome &outcome)
{
    // With nothing posted the count of lines lacking a target is not mentioned, since the sentence
    // already says why. Otherwise 5 posted and 2 without a target read "5 posted, 2 still need a
    // party or account".
    if (outcome.posted == 0)
        return QStringLiteral(
            "Nothing to post \u2014 none of the waiting lines has a party or account against it yet.");
    QString text = QString::number(outcome.posted) + QStringLiteral(" posted");
    if (outcome.needTarget > 0)
        text += QStringLiteral(", ") + QString::number(outcome.needTarget) +
                QStringLiteral(" still need a party or account");
    return text;
}

struct BankReconcileScreen::Parts
{
    CompanyContext &context;
    AppDatabase &db;
    auth::CurrentUser &user;
    Account account;
    Actions actions;
    // The status and the limit together say what the watch reads; after changing either,
    // subscribe() has to run for the screen to follow.
    QString status = QStringLiteral("pending");
    int limit = kPageSize;
    bool busy = false;
    // The rows of the newest list, kept for rows(); the cards are built from the list itself.
    std::vector<BankTxnRow> rows{};
    sql::WatchHandle watch{};
    std::vector<QPushButton *> chips{};
    QWidget *bulkRow{};
    QPushButton *applyRules{};
    QPushButton *postMatched{};
    QStackedWidget *body{};
    QLabel *empty{};
    QWidget *listPage{};
    QVBoxLayout *cards{};
};

// The base class is initialised before m, so the account name and actions.close are read before
// both arguments are moved into Parts. From the body on, only the copies in m may be used.
BankReconcileScreen::BankReconcileScreen(CompanyContext &context, Account account, Actions actions, QWidget *parent)
    : BankListPage(QStringLiteral("Reconcile \u2014 ") + account.name, actions.close, parent, bool(actions.close)),
      m(new Parts{.context = context,
                  .db = context.database(),
                  .user = context.currentUser(),
                  .account = std::move(account),
                  .actions = std::move(actions)})
{
    setObjectName(QStringLiteral("bankReconcileScreen"));
    cardui::addRulesButton(titleBar(), m->actions.openRules);
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(statusBar());
    m->body = new QStackedWidget(content);
    m->empty = plainLabel(QStringLiteral("emptyText"), m->body, "secondary");
    m->empty->setAlignment(Qt::AlignCenter);
    m->body->addWidget(m->empty);
    const CentredColumn list = centredContent(m->body, {860, 10, QMargins(16, 8, 16, 16)});
    list.scroll->setObjectName(QStringLiteral("txnList"));
    m->listPage = list.scroll;
    m->cards = list.body;
    m->body->addWidget(m->listPage);
    layout->addWidget(m->body, 1);
    setContent(content);
    // The loader reads the status and limit from m each time it runs, so a reload stays on the tab
    // and length the user had reached.
    setLoader([this] { subscribe(); });
    // Comes last because it touches the chips, the bulk row and the stacked pages, which must all
    // exist; it also starts the first watch.
    setStatus(m->status);
}

BankReconcileScreen::~BankReconcileScreen()
{
    // The slots of the chips and cards read m, so these widgets have to go while it is still
    // there.
    deleteChildrenFirst(this);
}

// The status chips and, for the waiting lines, "Apply rules" and "Post matched".
QWidget *BankReconcileScreen::statusBar()
{
    auto *top = new QWidget(this);
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(16, 12, 16, 4);
    topColumn->setSpacing(8);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (const StatusTab &tab : kTabs) {
        auto *chip = cardui::button(QStringLiteral("chip_") + QString::fromLatin1(tab.status),
                                    QString::fromUtf8(tab.label), top);
        // setStatus() reads this property back to find the chip to highlight, so the chips need no
        // separate lookup by status.
        chip->setProperty("status", QString::fromLatin1(tab.status));
        connect(chip, &QPushButton::clicked, this,
                [this, status = QString::fromLatin1(tab.status)] { setStatus(status); });
        chips->addWidget(chip);
        m->chips.push_back(chip);
    }
    chips->addStretch();
    topColumn->addLayout(chips);
    m->bulkRow = new QWidget(top);
    auto *bulk = new QHBoxLayout(m->bulkRow);
    bulk->setContentsMargins(0, 0, 0, 0);
    m->applyRules = cardui::button(QStringLiteral("applyRulesButton"), QStringLiteral("Apply rules"), m->bulkRow);
    m->postMatched =
        cardui::button(QStringLiteral("postMatchedButton"), QStringLiteral("Post matched"), m->bulkRow, true);
    bulk->addWidget(m->applyRules, 1);
    bulk->addWidget(m->postMatched, 1);
    topColumn->addWidget(m->bulkRow);
    connect(m->applyRules, &QPushButton::clicked, this, &BankReconcileScreen::_applyRules);
    connect(m->postMatched, &QPushButton::clicked, this, &BankReconcileScreen::_postAllMatched);
    return top;
}

void BankReconcileScreen::setStatus(const QString &status)
{
    m->status = status;
    // A tab starts at one page again; the length reached with "Show more" does not carry over to
    // another status.
    m->limit = kPageSize;
    for (QPushButton *chip : m->chips) {
        const bool selected = chip->property("status").toString() == status;
        chip->setProperty("filled", selected);
        chip->setProperty("selected", selected);
        // Qt does not re-evaluate style sheet rules when a dynamic property changes. Unpolishing
        // and polishing again makes the chip take the look for its new "filled" and "selected"
        // values.
        chip->style()->unpolish(chip);
        chip->style()->polish(chip);
    }
    m->bulkRow->setVisible(status == QLatin1String(bankstatus::pending));
    subscribe();
}

void BankReconcileScreen::subscribe()
{
    // The old watch ends first, so rows of the former status or limit cannot arrive after the
    // switch and be drawn under the wrong tab.
    m->watch.cancel();
    // From here isLoaded() is false until the new watch brings its rows or its failure.
    readAgain();
    for (const StatusTab &tab : kTabs)
        if (m->status == QLatin1String(tab.status))
            m->empty->setText(QString::fromUtf8(tab.empty));
    m->body->setCurrentWidget(m->empty);
    m->watch = watchBankTxns(m->db, this, m->account.id, m->status, m->limit, rowsShown([this](const auto &rows) {
                                 showContent();
                                 showRows(rows);
                             }),
                             readFailed());
}

void BankReconcileScreen::showRows(const std::vector<BankTxnRow> &rows)
{
    // Taken over before the empty case returns, so that rows() also reports an emptied list.
    m->rows = rows;
    if (rows.empty()) {
        m->body->setCurrentWidget(m->empty);
        return;
    }
    // Deletion is deferred so that a button still inside its own click handler is not destroyed
    // under it when a new list replaces its card.
    clearLayoutItems(m->cards, WidgetDeletion::later);
    for (const BankTxnRow &row : rows)
        m->cards->addWidget(txnCard(row));
    // A list as long as the limit may have been cut off, so the button is offered. When the lines
    // end exactly at the limit it appears as well, and pressing it brings no further ones.
    if (int(rows.size()) >= m->limit) {
        auto *more =
            cardui::button(QStringLiteral("showMoreButton"), QStringLiteral("Show more"), m->cards->parentWidget());
        connect(more, &QPushButton::clicked, this, [this] {
            // Reads the longer list from its beginning instead of adding a second page, so one
            // watch covers all the cards shown.
            m->limit += kPageSize;
            subscribe();
        });
        m->cards->addWidget(more, 0, Qt::AlignHCenter);
    }
    // Takes up the spare height, so that a few cards stay together at the top.
    m->cards->addStretch();
    m->body->setCurrentWidget(m->listPage);
}

// Builds the card in one of two forms. A posted line names its target and offers only "Undo", and
// the method returns early; any other line gets the target button, "Ignore" or "Bring back", and
// "Post".
QWidget *BankReconcileScreen::txnCard(const BankTxnRow &row)
{
    const BankTxn &txn = row.txn;
    const bool in = txn.amount > 0;
    const ColorScheme &scheme = currentColorScheme();
    QVBoxLayout *column = nullptr;
    QFrame *frame =
        cardui::card(QStringLiteral("txnCard_") + QString::number(txn.id), m->cards->parentWidget(), &column);
    auto *first = new QHBoxLayout;
    first->addWidget(
        makeGlyphLabel(in ? Glyph::arrowInward : Glyph::arrowOutward, in ? scheme.success : scheme.error, 20, frame));
    auto *date = plainLabel(QStringLiteral("txnDate"), frame);
    date->setText(dmy(txn.date));
    first->addWidget(date, 1);
    QLabel *amount =
        cardui::boldLabel(QStringLiteral("txnAmount"), amountText(txn.amount), frame, in ? "success" : "error");
    first->addWidget(amount);
    column->addLayout(first);
    auto *narration = plainLabel(QStringLiteral("txnNarration"), frame);
    narration->setText(txn.narration.isEmpty() ? QStringLiteral("Bank transaction") : txn.narration);
    narration->setWordWrap(true);
    column->addWidget(narration);
    // A reference of spaces alone counts as none and gets no line.
    if (!txn.reference.trimmed().isEmpty())
        column->addWidget(cardui::smallLabel(QStringLiteral("txnReference"), QStringLiteral("Ref ") + txn.reference,
                                             frame, "secondary"));

    // The handlers keep the id by value, because the row they were built from may be gone when the
    // button is pressed.
    const int64_t id = txn.id;
    if (txn.status == QLatin1String(bankstatus::posted)) {
        auto *line = new QHBoxLayout;
        line->addWidget(makeGlyphLabel(Glyph::checkCircle, scheme.success, 18, frame));
        auto *to = plainLabel(QStringLiteral("postedTo"), frame);
        to->setText(QStringLiteral("Posted to ") + row.matchLabel);
        line->addWidget(to, 1);
        auto *undo = cardui::button(QStringLiteral("undoButton"), QStringLiteral("Undo"), frame);
        undo->setProperty("flat", true);
        // Undoing deletes the voucher the line made: the same right as deleting a voucher.
        if (!m->user.can(auth::Permission::deleteVoucher)) {
            undo->setEnabled(false);
            undo->setToolTip(kUndoRefusal);
        }
        line->addWidget(undo);
        column->addLayout(line);
        connect(undo, &QPushButton::clicked, this, [this, id] { _unpost(id); });
        return frame;
    }

    // Either a party or an account is enough. This one test decides the icon and text of the
    // target button and whether "Post" can be pressed.
    const bool hasTarget = txn.partyId || txn.accountHeadId;
    auto *choose =
        cardui::button(QStringLiteral("matchButton"), QString(), frame, false, hasTarget ? Glyph::check : Glyph::tree);
    const QString label = hasTarget ? row.matchLabel : QStringLiteral("Choose party or account");
    // A button takes a single "&" as the mark of a shortcut letter, so it is doubled: "A & B" is
    // set as "A && B" and drawn as "A & B". Shortening comes first, so the width is measured on
    // the text as drawn and no doubled pair is cut in half. The tooltip gets the full label.
    choose->setText(
        choose->fontMetrics().elidedText(label, Qt::ElideRight, 520).replace(QLatin1Char('&'), QStringLiteral("&&")));
    choose->setToolTip(label);
    column->addWidget(choose);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // The same button works both ways: an ignored line goes back to pending, a pending one becomes
    // ignored.
    const bool ignored = txn.status == QLatin1String(bankstatus::ignored);
    auto *aside = cardui::button(ignored ? QStringLiteral("bringBackButton") : QStringLiteral("ignoreButton"),
                                 ignored ? QStringLiteral("Bring back") : QStringLiteral("Ignore"), frame);
    aside->setProperty("flat", true);
    auto *post = cardui::button(QStringLiteral("postButton"), QStringLiteral("Post"), frame, true);
    post->setEnabled(hasTarget);
    buttons->addWidget(aside);
    buttons->addWidget(post);
    column->addLayout(buttons);
    // Captures a copy of the whole line, since _choose() needs the amount for the direction as
    // well as the id.
    connect(choose, &QPushButton::clicked, this, [this, txn] { _choose(txn); });
    connect(aside, &QPushButton::clicked, this, [this, id, ignored] {
        _setStatus(id, QString::fromLatin1(ignored ? bankstatus::pending : bankstatus::ignored));
    });
    connect(post, &QPushButton::clicked, this, [this, id] { _post(id); });
    return frame;
}

// The user on whose behalf rules are applied and lines posted, or nothing when nobody is signed
// in.
std::optional<int64_t> BankReconcileScreen::userId() const
{
    return m->user.user() ? std::optional<int64_t>(m->user.user()->id) : std::nullopt;
}

// Covers the two bulk buttons only; the buttons on the cards do not follow this flag.
void BankReconcileScreen::setBusy(bool busy)
{
    m->busy = busy;
    m->applyRules->setEnabled(!busy);
    m->postMatched->setEnabled(!busy);
}

// Works on every waiting line with the bulk buttons off, then says what was done or why it failed.
template <typename Outcome>
void BankReconcileScreen::_onWaitingLines(QFuture<Outcome> work, QString (*message)(const Outcome &))
{
    // The work has already been started by the caller. Both handlers below have to clear the flag,
    // or the bulk buttons would stay off after a run.
    setBusy(true);
    onResult(
        std::move(work), this,
        [this, message](const Outcome &outcome) {
            setBusy(false);
            showMessage(this, message(outcome));
        },
        [this](std::exception_ptr error) {
            setBusy(false);
            showMessage(this, _postFailure(error));
        });
}

void BankReconcileScreen::_applyRules()
{
    // The future and the message function must share one outcome type, from which the template
    // argument is deduced.
    _onWaitingLines(applyBankRules(m->db, m->account.id, userId()), &BankReconcileScreen::rulesMessage);
}

void BankReconcileScreen::_postAllMatched()
{
    _onWaitingLines(postMatchedBankTxns(m->db, m->account.id, userId()), &BankReconcileScreen::postAllMessage);
}

// There are three endings: a returned sentence is shown as it stands, no sentence means silence,
// and an exception is shown after "Could not post: ".
void BankReconcileScreen::_post(int64_t txnId)
{
    onResult(
        postBankTxn(m->db, txnId, userId()), this,
        [this](const std::optional<QString> &sentence) {
            if (sentence)
                showMessage(this, *sentence);
        },
        [this](std::exception_ptr error) { showMessage(this, _postFailure(error)); });
}

void BankReconcileScreen::_choose(const BankTxn &txn)
{
    auto *sheet = new BankMatchSheet(m->context, txn.amount > 0, m->actions.newLedger, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    const int64_t id = txn.id;
    // The sheet deletes itself on closing, so the handler reaches it through a guarded pointer and
    // not a plain one.
    QPointer<BankMatchSheet> guard(sheet);
    connect(sheet, &QDialog::accepted, this, [this, guard, id] {
        if (!guard || !guard->match())
            return;
        const BankMatch match = *guard->match();
        // The account comes before the party here, the reverse of the order in BankMatch. Both are
        // optional 64-bit ids, so the compiler would not notice them being swapped.
        onResult(setBankTxnMatch(m->db, id, match.accountId, match.partyId), this, [] {},
                 cardui::failureMessage(this, FailedAction::save));
    });
    // open() returns at once, and the answer comes through accepted(), connected above; nothing
    // after this line may count on a choice having been made.
    sheet->open();
}

void BankReconcileScreen::_unpost(int64_t txnId)
{
    // The right is tested here too and not only on the card, because the card's button reflects
    // the right as it was when the card was drawn.
    if (!m->user.can(auth::Permission::deleteVoucher)) {
        showMessage(this, kUndoRefusal);
        return;
    }
    askFirst(this, QStringLiteral("undoPostingDialog"), QStringLiteral("Undo this posting?"),
             QStringLiteral("The voucher created from this line is deleted and the line goes back to the to-do list."),
             QStringLiteral("Undo"), false, [this, txnId] {
                 onResult(
                     unpostBankTxn(m->db, txnId), this, [] {}, cardui::failureMessage(this, FailedAction::remove));
             });
}

// Changes the stored status of one line, unlike setStatus(), which switches the tab. Success needs
// no handler, as the line changes lists through the watch.
void BankReconcileScreen::_setStatus(int64_t txnId, const QString &status)
{
    onResult(setBankTxnStatus(m->db, txnId, status), this, [] {}, cardui::failureMessage(this, FailedAction::save));
}

QString BankReconcileScreen::status() const { return m->status; }
bool BankReconcileScreen::isBusy() const { return m->busy; }
// A reference to the vector that the next list overwrites; copy it to keep the rows beyond that.
const std::vector<BankTxnRow> &BankReconcileScreen::rows() const { return m->rows; }
