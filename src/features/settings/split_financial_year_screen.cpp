/*
 * Lets the user choose the first day of a new financial year and how numbering goes on, then has
 * the company manager make a new book from the current one on a worker thread. The date card
 * changes the day through setSplitDate(); split() asks for confirmation, greys out the page,
 * starts the work and handles its outcome. The busy flag in Parts ties these together: while it is
 * set, the date card, split() and leave() do nothing. The picker, question and message go through
 * the Actions callbacks, which the constructor fills in where the caller left them empty.
 */
#include "features/settings/split_financial_year_screen.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/invoice/numbering.h"
#include "core/platform/clock.h"
#include "features/common/clickable_card.h"
#include "features/common/company_context.h"
#include "features/common/day_picker.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/page_leave.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"
#include "services/company/company_manager.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// What the worker hands back to the screen. A failure travels as text in error with result left
// empty, so the callback tells success from failure by result alone; started only decides how the
// failure is worded.
struct SplitOutcome
{
    std::optional<FinancialYearSplitResult> result;
    QString error;
    bool started = true;
};

// The dialog takes the text of the go-ahead button only, so the other button is found by its
// object name and relabelled. If no child has that name, it keeps its own text.
bool _ask(QWidget *parent, const QString &title, const QString &text, const QString &back, const QString &go)
{
    ConfirmDialog dialog(title, text, go, false, parent);
    if (auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("cancelButton")))
        cancel->setText(back);
    return dialog.exec() == QDialog::Accepted;
}

// The same dialog as _ask with the button that backs out hidden. The result of exec() is dropped,
// because there is nothing to choose.
void _inform(QWidget *parent, const QString &title, const QString &text)
{
    ConfirmDialog dialog(title, text, QStringLiteral("OK"), false, parent);
    if (auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("cancelButton")))
        cancel->hide();
    dialog.exec();
}

} // namespace

struct SplitFinancialYearScreen::Parts
{
    // Held by reference, so the context must outlive the screen.
    CompanyContext &company;
    Actions actions;
    QDate date{};
    // Set once the question is confirmed and cleared when the outcome has been dealt with. It
    // stays set while "Split complete" is being asked, and is not cleared when the user goes on to
    // the new book.
    bool busy = false;
    QWidget *column{};
    QLabel *dateText{};
    QRadioButton *restart{};
    QRadioButton *continueChoice{};
    QPushButton *splitButton{};
};

// The page base is built before m, so it copies actions.close while the argument is still whole;
// only then is actions moved into Parts. Moving it earlier would leave the base with an emptied
// callback.
SplitFinancialYearScreen::SplitFinancialYearScreen(CompanyContext &company, Actions actions, QWidget *parent)
    : ColumnPage(QStringLiteral("Split Financial Year"), actions.close, {640, 12}, parent),
      m(new Parts{.company = company, .actions = std::move(actions)})
{
    // Esc leaves only while nothing is being read or written, as the back arrow does.
    new EscapeOverride(this, [this] { leave(); });
    setObjectName(QStringLiteral("splitFinancialYearScreen"));
    if (!m->actions.pickDate)
        m->actions.pickDate = [](QWidget *from, const QDate &current) { return pickDay(from, current); };
    if (!m->actions.ask)
        m->actions.ask = _ask;
    if (!m->actions.inform)
        m->actions.inform = _inform;
    // The day offered first is the start of the financial year that the company clock's present
    // time falls in.
    m->date = financialYearStart(m->company.clock().now()).date();

    // The widget is kept so that setBusy() can disable and fade everything on it at once; the
    // layout of the same column is only needed while building.
    m->column = columnWidget();
    QVBoxLayout *body = this->column();

    const QString name = m->company.company().name;
    auto *intro =
        wrappedLabel(QStringLiteral("Starts a fresh financial year as its own company book. Every ledger, party and "
                                    "item balance in \"") +
                         name +
                         QStringLiteral("\" as of the date below carries forward as the new book's opening "
                                        "balance. \"") +
                         name +
                         QStringLiteral("\" itself keeps working exactly as it does now, fully editable, with "
                                        "nothing locked."),
                     m->column);
    intro->setObjectName(QStringLiteral("introText"));
    body->addWidget(intro);

    auto *dateCard = new ClickableCard(
        [this] {
            if (m->busy)
                return;
            // A cancelled picker gives no day, and the date shown stays as it was.
            if (const auto day = m->actions.pickDate(this, m->date))
                setSplitDate(*day);
        },
        m->column);
    dateCard->setObjectName(QStringLiteral("splitDateCard"));
    dateCard->setProperty("card", true);
    // Lets Tab reach the card as well as a click.
    dateCard->setFocusPolicy(Qt::StrongFocus);
    auto *dateRow = new QHBoxLayout(dateCard);
    dateRow->setContentsMargins(12, 10, 12, 10);
    dateRow->setSpacing(12);
    auto *calendar = new QLabel(dateCard);
    calendar->setPixmap(glyphIcon(Glyph::calendar, palette().color(QPalette::Highlight), 22).pixmap(22, 22));
    dateRow->addWidget(calendar);
    auto *dateTexts = new QVBoxLayout;
    dateTexts->setSpacing(2);
    auto *dateTitle = wrappedLabel(QStringLiteral("New financial year starts"), dateCard);
    QFont bold = dateTitle->font();
    bold.setWeight(QFont::DemiBold);
    dateTitle->setFont(bold);
    dateTexts->addWidget(dateTitle);
    m->dateText = wrappedLabel({}, dateCard, "secondary");
    m->dateText->setObjectName(QStringLiteral("splitDateText"));
    dateTexts->addWidget(m->dateText);
    dateRow->addLayout(dateTexts, 1);
    auto *chevron = new QLabel(dateCard);
    chevron->setPixmap(glyphIcon(Glyph::chevronRight, palette().color(QPalette::PlaceholderText), 20).pixmap(20, 20));
    dateRow->addWidget(chevron);
    body->addWidget(dateCard);

    body->addWidget(wrappedLabel(QStringLiteral("Invoice / voucher numbering in the new book"), m->column, "heading"));
    // The two choices exclude each other because radio buttons with the same parent do so by
    // default. Both must stay direct children of this column; split() relies on it and reads only
    // this one.
    m->restart = new QRadioButton(QStringLiteral("Restart each series at 1"), m->column);
    m->restart->setObjectName(QStringLiteral("restartNumberingChoice"));
    m->restart->setChecked(true);
    body->addWidget(m->restart);
    body->addWidget(
        wrappedLabel(QStringLiteral("Standard practice — Sales, Purchase etc. each start fresh in the new book."),
                     m->column, "secondary"));
    m->continueChoice = new QRadioButton(QStringLiteral("Continue from where this book left off"), m->column);
    m->continueChoice->setObjectName(QStringLiteral("continueNumberingChoice"));
    body->addWidget(m->continueChoice);
    body->addWidget(wrappedLabel(QStringLiteral("Numbers stay continuous across the split instead of resetting."),
                                 m->column, "secondary"));

    m->splitButton = new QPushButton(QStringLiteral("Split Financial Year"), m->column);
    m->splitButton->setObjectName(QStringLiteral("splitButton"));
    m->splitButton->setProperty("filled", true);
    setGlyphIcon(m->splitButton, Glyph::swap, 18, QPalette::ButtonText);
    connect(m->splitButton, &QPushButton::clicked, this, &SplitFinancialYearScreen::split);
    body->addWidget(m->splitButton, 0, Qt::AlignLeft);
    body->addStretch();

    // Fills the date text through the same path as a later choice. It has to wait until dateText
    // has been created.
    setSplitDate(m->date);
    m->splitButton->setFocus();
}

SplitFinancialYearScreen::~SplitFinancialYearScreen()
{
    // The destructor's body runs before m is released, so whatever the children do while they go
    // can still reach Parts.
    deleteChildrenFirst(this);
}

// Keeps the stored day and its text in step: the day comes first, then the label of the financial
// year it falls in, in quotes.
void SplitFinancialYearScreen::setSplitDate(const QDate &date)
{
    m->date = date;
    m->dateText->setText(dmy(date) + QStringLiteral(" — \"") + financialYearLabel(QDateTime(date, QTime(0, 0))) +
                         QStringLiteral("\""));
}

void SplitFinancialYearScreen::setBusy(bool busy)
{
    m->busy = busy;
    m->column->setEnabled(!busy);
    if (busy) {
        // The widget owns its effect and deletes it when another, or null, is set. That is why a
        // new one is made each time and no pointer is kept.
        auto *fade = new QGraphicsOpacityEffect(m->column);
        fade->setOpacity(0.5);
        m->column->setGraphicsEffect(fade);
    } else {
        m->column->setGraphicsEffect(nullptr);
    }
}

void SplitFinancialYearScreen::split()
{
    if (m->busy)
        return;
    const CompanyInfo old = m->company.company();
    // Midnight at the start of the chosen day. The label and the split itself both use this one
    // value, so they cannot disagree about the year.
    const QDateTime at(m->date, QTime(0, 0));
    const QString label = financialYearLabel(at);
    // Used only in the texts of the two questions. The manager is given the label and the old
    // company, not this name, so changing the pattern here changes what the user reads and nothing
    // else.
    const QString newName = old.name + QStringLiteral(" (") + label + QLatin1Char(')');
    const QString question =
        QStringLiteral("This creates a new company, \"") + newName + QStringLiteral("\", starting ") + dmy(m->date) +
        QStringLiteral(". Every account, party and item balance as of that date carries forward as its opening "
                       "balance there.\n\n\"") +
        old.name +
        QStringLiteral("\" itself is not changed in any way — you can keep entering or correcting transactions in it "
                       "exactly as before.");
    // The question runs its own event loop, in which the screen can be destroyed. The guard is
    // tested after ask returns, and before any member is touched again.
    const QPointer<SplitFinancialYearScreen> guard(this);
    if (!m->actions.ask(this, QStringLiteral("Split financial year?"), question, QStringLiteral("Cancel"),
                        QStringLiteral("Split")) ||
        !guard)
        return;
    setBusy(true);
    // Read here because widgets may only be used on the GUI thread. The worker gets copies of its
    // inputs, apart from the manager, which it uses by reference and which must outlive the task.
    const bool restart = m->restart->isChecked();
    CompanyManager &companies = m->company.companies();
    // Exceptions are turned into text on the worker, so an ordinary failure arrives as an outcome
    // without a result. The last callback is left with errors that get past these handlers.
    onResult(QtConcurrent::run([&companies, label, restart, old, at] {
                 SplitOutcome outcome;
                 try {
                     outcome.result = companies.splitFinancialYear(label, restart, old, at);
                 } catch (const SplitNotStartedError &) {
                     outcome.started = false;
                     outcome.error = describeFailure(std::current_exception());
                 } catch (...) {
                     outcome.error = describeFailure(std::current_exception());
                 }
                 return outcome;
             }),
             this, [this, newName](const SplitOutcome &outcome) {
                 const QPointer<SplitFinancialYearScreen> self(this);
                 if (!outcome.result) {
                     setBusy(false);
                     QString text = outcome.error;
                     // A split that was refused before it began shows its reason alone; a failure
                     // after that adds the sentence about the old book.
                     if (outcome.started)
                         text += QStringLiteral("\n\nNothing was created; the old book is unchanged.");
                     m->actions.inform(this, QStringLiteral("Split failed"), text);
                     return;
                 }
                 const FinancialYearSplitSummary &s = outcome.result->summary;
                 // The arg calls bind tighter than the plus, so they fill only the literal before
                 // them, and a "%1" in a company name is left alone. With 12 accounts, 3 parties
                 // and 40 items it reads "12 accounts", "3 parties", "40 items" on separate lines.
                 const QString done = QStringLiteral("Carried forward:\n%1 accounts\n%2 parties\n%3 items\n\nOpen \"")
                                          .arg(s.accountsCarried)
                                          .arg(s.partiesCarried)
                                          .arg(s.itemsCarried) +
                                      newName + QStringLiteral("\" now?");
                 // Asked while still busy, so the page cannot be left or a second split begun
                 // behind the question.
                 const bool open = m->actions.ask(this, QStringLiteral("Split complete"), done,
                                                  QStringLiteral("Stay here"), QStringLiteral("Open it"));
                 if (!self)
                     return;
                 if (open) {
                     // Nothing touches the screen after this call, and busy stays set.
                     m->company.switchCompany(outcome.result->company);
                     return;
                 }
                 // Busy is cleared before closing, since leave() ignores requests while it is set.
                 // Without a close callback the page simply becomes usable again.
                 setBusy(false);
                 if (m->actions.close)
                     m->actions.close();
             },
             [this](std::exception_ptr error) {
                 setBusy(false);
                 m->actions.inform(this, QStringLiteral("Split failed"), describeFailure(error));
             });
}

// Escape comes here too. While busy the request is dropped, not kept for later.
void SplitFinancialYearScreen::leave()
{
    if (!m->busy)
        ColumnPage::leave();
}

QDate SplitFinancialYearScreen::splitDate() const { return m->date; }
bool SplitFinancialYearScreen::isBusy() const { return m->busy; }
