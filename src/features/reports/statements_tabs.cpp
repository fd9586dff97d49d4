/*
 * Shows the trial balance, profit and loss, balance sheet and GST liability as tabs, each reading
 * its figures through futures so the window is not held up. A shared base holds a stack of three
 * pages (progress, message, statement) and a load counter. A changed period, date or view leads to
 * load(), which calls startLoad(), runs the query, drops the answer if a newer load has begun, and
 * otherwise goes through render() to finishLoad(). Three tabs build their statement as a column of
 * lines with resetList() and addLine(), while the trial balance fills a table and reads nothing
 * until its settings have arrived. PDFs and workbooks query the database again instead of reusing
 * what is on screen.
 */
#include "features/reports/statements_tabs.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/export/xlsx_writer.h"
#include "core/format/format.h"
#include "core/format/money.h"
#include "core/format/typed_number.h"
#include "core/platform/clock.h"
#include "core/settings/settings_readers.h"
#include "data/database/settings_queries.h"
#include "data/database/statement_queries.h"
#include "features/common/divider.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/message_bar.h"
#include "features/common/period_bar.h"
#include "features/common/spinner.h"
#include "features/common/when_done.h"
#include "features/reports/closing_stock_dialog.h"
#include "features/reports/trial_balance_display_settings_sheet.h"
#include "features/reports/window_step.h"
#include "services/export/export_service.h"
#include "services/export/report_workbooks.h"
#include "services/export/statement_pdf.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <unordered_map>

namespace {

// Indexes into m_body, fixed by the order of the addWidget() calls in the StatementTab
// constructor. Adding, removing or reordering a page there means changing these too.
// TrialBalanceTab puts its own page in the third place, so kStatementPage serves it as well.
constexpr int kProgressPage = 0;
constexpr int kMessagePage = 1;
constexpr int kStatementPage = 2;

// A grey line in a statement ("No liabilities posted").
QLabel *_note(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(QStringLiteral("noteLine"), parent, "secondary");
    label->setText(text);
    label->setContentsMargins(16, 4, 16, 4);
    return label;
}

// Blank space under the last line. lines() leaves it out of its text because it is neither an
// AmountRow nor a label and is not named "divider".
QWidget *_gap(int height, QWidget *parent)
{
    auto *gap = new QWidget(parent);
    gap->setObjectName(QStringLiteral("endGap"));
    gap->setFixedHeight(height);
    return gap;
}

// The starting period of the trial balance and of profit and loss, taken from the context's clock
// and not from the system date directly.
DateRange _financialYearOfToday(const Clock &clock)
{
    return financialYearOf(clock.now().date());
}

QTableWidgetItem *_item(const QString &text, bool number = false)
{
    auto *item = new QTableWidgetItem(text);
    // Qt::ItemIsEditable is left out on purpose: cells can be selected and activated, but not
    // typed into.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// An amount cell shown only when the test holds.
QString _shown(double value, bool when)
{
    // The caller picks the test, so one signed figure can feed a debit and a credit column. With
    // 60, the debit cell gets _shown(60, true) and the credit cell _shown(-60, false), which is
    // blank.
    return when ? inr(value) : QString();
}

} // namespace

// A half-open range: the end is the first moment of the next month, not the last of this one. 17
// February 2025 gives 1 February 00:00 to 1 March 00:00, and a day in December ends on 1 January
// of the next year because addMonths() carries the year.
DateRange calendarMonthOf(const QDate &day)
{
    const QDate first(day.year(), day.month(), 1);
    return {first.startOfDay(), first.addMonths(1).startOfDay()};
}

// --- StatementTab ---

StatementTab::StatementTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent)
    : QWidget(parent), m_db(context.database()), m_clock(context.clock()), m_dialogs(dialogs),
      m_actions(std::move(actions))
{
    // The stack is built here but not laid out: each tab's constructor adds m_body to its own
    // layout, under its header. The progress page goes in first, and QStackedWidget shows its
    // first page until told otherwise, so a tab that has not begun to load already shows progress.
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("statementBody"));
    m_body->addWidget(makeLoadingPage(m_body));
    m_message = plainLabel(QStringLiteral("statementMessage"), m_body, "secondary");
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_body->addWidget(m_message);
    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("statementScroll"));
    // Lets the content widget follow the width of the view; without it the lines would keep their
    // own size.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_body->addWidget(m_scroll);
}

// Returns null when the tab was given no exports, so callers test the result before placing the
// button. The button works on its own copy of the setup, which leaves m_actions unchanged.
ExportButton *StatementTab::makeExportButton(ExportButton::BuildWorkbook build, const QString &fileTitle,
                                             std::optional<QString> subject)
{
    if (!m_actions.exports)
        return nullptr;
    ExportButton::Setup setup = *m_actions.exports;
    // A fallback only: a name source supplied by the caller wins. The lambda asks businessName()
    // when it is called, not now, because the settings may arrive after the button is made.
    if (!setup.businessName)
        setup.businessName = [this] { return businessName(); };
    m_export = new ExportButton(std::move(setup), std::move(build), fileTitle, std::move(subject),
                                QStringLiteral("Export to Excel"), this);
    return m_export;
}

// Read from the settings last stored in m_settings. The base does not fill that itself; a tab that
// prints or exports has to watch the settings and store them there.
QString StatementTab::businessName() const
{
    return exportBusinessName(m_settings);
}

// Begins a read, or marks the figures as out of date, by showing progress and raising the counter.
// Callers keep the number returned and pass it to isCurrent() before they touch the page. If load
// 4 is still running when load 5 starts, the answer to 4 is dropped, whichever arrives first.
quint64 StatementTab::startLoad()
{
    m_loaded = false;
    m_body->setCurrentIndex(kProgressPage);
    return ++m_generation;
}

// Ends a load that is still current, including one that ended in a message instead of figures. The
// flag is set before the signal so that a slot connected to shown() already finds it true.
void StatementTab::finishLoad()
{
    m_loaded = true;
    emit shown();
}

// Starts an empty list of lines and makes the statement page current. Pointers to widgets of the
// previous list are dangling after this call, so a render that keeps one, such as its status card,
// has to replace or clear it.
QVBoxLayout *StatementTab::resetList()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("statementContent"));
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    m_scroll->setWidget(content); // the previous content goes with it
    m_body->setCurrentIndex(kStatementPage);
    return m_list;
}

// Needs resetList() to have been called first, since m_list belongs to the content made there. The
// line is given its parent before it enters the layout, so the content owns it and it goes when
// the next resetList() replaces that content.
void StatementTab::addLine(QWidget *line)
{
    line->setParent(m_list->parentWidget());
    m_list->addWidget(line);
}

// Gives an empty function when no ledger can be opened, so the row receives no tap action.
// Otherwise the callback holds its own copy of the opener and the account id, and does not depend
// on the tab.
std::function<void()> StatementTab::ledgerOpener(int64_t accountId) const
{
    if (!m_actions.openLedger)
        return {};
    return [open = m_actions.openLedger, accountId] { open(accountId); };
}

// Reads the text back from the widgets in layout order. The result is empty unless the statement
// page is current, so lines left over from an earlier period are not reported during a load or
// under a message. The closing stretch has no widget, and boxes such as the one around the status
// card match none of the branches; both are skipped.
QStringList StatementTab::lines() const
{
    QStringList out;
    if (!m_list || m_body->currentIndex() != kStatementPage)
        return out;
    for (int i = 0; i < m_list->count(); ++i) {
        QWidget *w = m_list->itemAt(i)->widget();
        // A line added while the tab is shown is shown by the next pass of the event loop: not hidden yet.
        if (!w || (w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden()))
            continue;
        if (auto *row = qobject_cast<AmountRow *>(w))
            out << row->label() + QStringLiteral(" | ") + row->amountText();
        else if (auto *label = qobject_cast<QLabel *>(w))
            out << label->text();
        else if (w->objectName() == QStringLiteral("divider"))
            out << QStringLiteral("---");
    }
    return out;
}

// --- TrialBalanceTab ---

struct TrialBalanceTab::Parts
{
    // Half-open: `to` is the start of the day after the last day covered. statementEnd() may use
    // an earlier end than this one.
    DateRange range;
    // Set by setPeriod() and not cleared again. Until then statementEnd() stops the opening period
    // at the end of today.
    bool periodChosen = false;
    bool grouped = false;
    // False until the first settings arrive; load() does nothing before that.
    bool settingsKnown = false;
    TrialBalanceDisplayOptions options{};
    PeriodBar *bar{};
    PdfPrintButton *pdf{};
    QPushButton *ledgerView{};
    QPushButton *groupedView{};
    QToolButton *configure{};
    StatusCard *card{};
    QTableWidget *table{};
    // A QPointer, so it turns null by itself when the sheet is deleted and openConfigure() can
    // then make a new one.
    QPointer<TrialBalanceDisplaySettingsSheet> sheet{};
};

TrialBalanceTab::TrialBalanceTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent)
    : StatementTab(context, dialogs, std::move(actions), parent),
      m(new Parts{.range = _financialYearOfToday(context.clock())})
{
    setObjectName(QStringLiteral("trialBalanceTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m->bar = new PeriodBar(m->range, m_clock, dialogs, this);
    connect(m->bar, &PeriodBar::periodChanged, this, &TrialBalanceTab::setPeriod);
    m->pdf = new PdfPrintButton(
        QStringLiteral("Trial Balance"), QStringLiteral("trial_balance.pdf"), [this] { return buildPdf(); },
        m_actions.openPdf);
    m->bar->addTrailing(m->pdf);
    if (ExportButton *button = makeExportButton([this] { return buildWorkbook(); }, QStringLiteral("Trial-Balance")))
        m->bar->addTrailing(button);
    layout->addWidget(m->bar);

    auto *viewRow = new QHBoxLayout;
    viewRow->setContentsMargins(16, 0, 16, 4);
    viewRow->setSpacing(0);
    auto *viewLabel = plainLabel(QStringLiteral("viewLabel"), this);
    viewLabel->setText(QStringLiteral("View"));
    viewRow->addWidget(viewLabel);
    viewRow->addSpacing(12);
    // A QButtonGroup is exclusive by default, so checking one of the two view buttons unchecks the
    // other. setGrouped() relies on this.
    auto *views = new QButtonGroup(this);
    const auto segment = [&](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setCheckable(true);
        views->addButton(b);
        viewRow->addWidget(b);
        return b;
    };
    m->ledgerView = segment(QStringLiteral("Ledger"), QStringLiteral("ledgerViewButton"));
    m->groupedView = segment(QStringLiteral("Grouped"), QStringLiteral("groupedViewButton"));
    m->ledgerView->setChecked(true);
    // Matches the initial checked state by hand, because setGrouped() does not run during
    // construction.
    m->ledgerView->setProperty("filled", true);
    connect(m->ledgerView, &QPushButton::clicked, this, [this] { setGrouped(false); });
    connect(m->groupedView, &QPushButton::clicked, this, [this] { setGrouped(true); });
    viewRow->addStretch(1);
    m->configure = new QToolButton(this);
    m->configure->setObjectName(QStringLiteral("configureButton"));
    m->configure->setToolTip(QStringLiteral("Configure"));
    m->configure->setAccessibleName(QStringLiteral("Configure"));
    setGlyphIcon(m->configure, Glyph::tune, 20, QPalette::Text);
    connect(m->configure, &QToolButton::clicked, this, [this] { openConfigure(); });
    viewRow->addWidget(m->configure);
    layout->addLayout(viewRow);

    // The statement page: the card above a table that scrolls both ways.
    auto *page = new QWidget(m_body);
    page->setObjectName(QStringLiteral("trialBalancePage"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(12, 4, 12, 24);
    pageLayout->setSpacing(8);
    m->card = new StatusCard(page);
    pageLayout->addWidget(m->card);
    m->table = new QTableWidget(page);
    m->table->setObjectName(QStringLiteral("trialBalanceTable"));
    m->table->verticalHeader()->hide();
    m->table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m->table->setSelectionMode(QAbstractItemView::SingleSelection);
    m->table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m->table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m->table->setWordWrap(false);
    m->table->setTextElideMode(Qt::ElideRight);
    pageLayout->addWidget(m->table, 1);
    // The account name opens its ledger, by click or by Enter on its row.
    const auto openRow = [this](int row, int column) {
        // Only the name column leads to a ledger, and grouped rows stand for several accounts, so
        // they open nothing.
        if (column != 0 || m->grouped)
            return;
        const QTableWidgetItem *item = m->table->item(row, 0);
        // The id is tested for validity as well as the item, because toLongLong() on missing data
        // would give 0 and pass for an account id.
        if (item && m_actions.openLedger && item->data(Qt::UserRole).isValid())
            m_actions.openLedger(item->data(Qt::UserRole).toLongLong());
    };
    connect(m->table, &QTableWidget::cellClicked, this, openRow);
    // Whichever column holds the current cell, activation is passed on as column 0, so Enter works
    // anywhere on the row.
    connect(m->table, &QTableWidget::cellActivated, this, [openRow](int row, int) { openRow(row, 0); });
    // The tab's own page replaces the shared list page.
    m_body->removeWidget(m_scroll);
    // removeWidget() takes the scroll area out of the stack but leaves it a child of m_body, so it
    // is hidden here. Taking it out before the new page goes in is what gives that page index 2.
    // Added beside it, the page would get index 3, and kStatementPage would show the empty scroll
    // area.
    m_scroll->hide();
    m_body->addWidget(page);
    layout->addWidget(m_body, 1);

    // No load() is called in this constructor: the first read starts from applySettings(), once
    // the display options are known.
    m_settingsWatch = watchSettings(m_db, this, [this](const SettingsMap &settings) { applySettings(settings); });
}

TrialBalanceTab::~TrialBalanceTab()
{
    // Called in the destructor's body, while Parts and the other members still exist. Left to Qt,
    // the child widgets would be deleted by the base class destructor, after this class's members
    // are gone, and their callbacks use those members.
    deleteChildrenFirst(this);
}

// Runs for the first settings and again for later ones. m_settings is replaced every time, which
// keeps the business name up to date, but the figures are read again only when the display options
// differ.
void TrialBalanceTab::applySettings(const SettingsMap &settings)
{
    m_settings = settings;
    const TrialBalanceDisplayOptions options = TrialBalanceDisplayOptions::fromSettings(settings);
    // The first arrival has to load even if nothing differs: settings equal to the defaults in
    // Parts would not count as a change, and the tab would stay on its progress page.
    // settingsKnown is set before load() is reached because load() tests it.
    const bool first = !m->settingsKnown;
    m->settingsKnown = true;
    const bool changed = options != m->options;
    m->options = options;
    if (first || changed)
        load();
}

// The bar is set here too, so a period that did not come from the bar still shows in it.
// periodChosen has to be set before load(), which reads it through statementEnd().
void TrialBalanceTab::setPeriod(const DateRange &period)
{
    m->range = period;
    m->periodChosen = true;
    m->bar->setPeriod(period);
    load();
}

// Brings the buttons into line first and reads again only if the view really changed, so clicking
// the current view costs no query.
void TrialBalanceTab::setGrouped(bool grouped)
{
    m->ledgerView->setChecked(!grouped);
    m->groupedView->setChecked(grouped);
    // Runs after both setChecked() calls because the exclusive group settles the final state only
    // when the other button is checked. A style sheet does not notice a changed property by
    // itself; unpolish() and polish() make it look at "filled" again.
    for (QPushButton *b : {m->ledgerView, m->groupedView}) {
        b->setProperty("filled", b->isChecked());
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
    if (grouped == m->grouped)
        return;
    m->grouped = grouped;
    load();
}

// Keeps to one sheet at a time: while one exists, another click returns the same one.
TrialBalanceDisplaySettingsSheet *TrialBalanceTab::openConfigure()
{
    if (m->sheet)
        return m->sheet;
    m->sheet = showTrialBalanceDisplaySettingsSheet(this, m_db);
    return m->sheet;
}

QString TrialBalanceTab::messageText() const
{
    return m_body->currentIndex() == kMessagePage ? m_message->text() : QString();
}

void TrialBalanceTab::load()
{
    // Covers calls made before the settings arrive, such as an early setPeriod(). The period is
    // stored by then, and applySettings() loads with it later.
    if (!m->settingsKnown)
        return;
    const quint64 generation = startLoad();
    // The opening balances are needed only by the transactions view; both come from one job then.
    const bool withOpening = !m->grouped && m->options.showTransactions;
    // Both branches give the same type, so one render() serves all the views. The plain query's
    // rows become `closing` with an empty `opening`. If that query fails, its exception passes
    // through then() to the failure handler below.
    QFuture<TrialBalancePair> pair =
        withOpening ? trialBalancePair(m_db, m->range.from, statementEnd())
                    : trialBalance(m_db, statementEnd()).then([](const std::vector<TrialBalanceRow> &rows) {
                          return TrialBalancePair{.opening = {}, .closing = rows};
                      });
    onResult(
        pair, this,
        [this, generation](const TrialBalancePair &result) {
            if (!isCurrent(generation))
                return;
            render(result);
            finishLoad();
        },
        [this, generation](std::exception_ptr error) {
            if (!isCurrent(generation))
                return;
            // The label is shared with "Nothing posted yet", so the role is set with each text;
            // otherwise an earlier error's look would carry over. The style has to be applied
            // again for the new role to show.
            m_message->setProperty("role", "error");
            m_message->setText(QStringLiteral("Could not load the trial balance: ") + describeFailure(error));
            m_message->style()->unpolish(m_message);
            m_message->style()->polish(m_message);
            m_body->setCurrentIndex(kMessagePage);
            finishLoad();
        });
}

void TrialBalanceTab::render(const TrialBalancePair &pair)
{
    // Accounts with neither debits nor credits are left out. One with 500 on both sides stays: it
    // counts in the totals, though its net of 0 leaves both amount cells blank in the plain ledger
    // view.
    std::vector<TrialBalanceRow> closing;
    for (const TrialBalanceRow &r : pair.closing) {
        if (r.debit != 0 || r.credit != 0)
            closing.push_back(r);
    }
    if (closing.empty()) {
        m_message->setProperty("role", "secondary");
        m_message->setText(QStringLiteral("Nothing posted yet"));
        m_message->style()->unpolish(m_message);
        m_message->style()->polish(m_message);
        m_body->setCurrentIndex(kMessagePage);
        return;
    }
    // The totals add each account's full debits and credits, while the plain ledger view shows
    // only the net. An account with debits of 250 and credits of 90 adds 250 and 90 here but
    // appears as 160 in the Debit column. The difference between the sides is the same either way.
    double debits = 0, credits = 0;
    for (const TrialBalanceRow &r : closing) {
        debits += r.debit;
        credits += r.credit;
    }
    const double difference = r2(debits - credits);
    const QString totals = QStringLiteral("Debits ") + inr(debits) + QStringLiteral(" \u00b7 Credits ") + inr(credits);
    if (difference == 0)
        m->card->setStatus(StatusCard::Tone::positive, QStringLiteral("Books balance"), totals);
    else
        m->card->setStatus(StatusCard::Tone::negative,
                           QStringLiteral("Out of balance by ") + inr(std::fabs(difference)), totals);

    // clear() removes the headings along with the cells, so each branch below sets its headings
    // again through the lambda. The number of columns also depends on the view: three or seven.
    m->table->clear();
    m->table->setRowCount(0);
    QHeaderView *header = m->table->horizontalHeader();
    const auto headings = [&](const QStringList &names) {
        m->table->setColumnCount(int(names.size()));
        for (int c = 0; c < names.size(); ++c) {
            // Headings over amounts are right-aligned like the cells beneath them; the first is
            // aligned left explicitly because header text is otherwise centred.
            QTableWidgetItem *item = _item(names[c], c > 0);
            if (c == 0)
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            m->table->setHorizontalHeaderItem(c, item);
        }
    };
    const QBrush link = m->table->palette().brush(QPalette::Link);
    const auto nameItem = [link](const TrialBalanceRow &r) {
        QTableWidgetItem *item = _item(r.name);
        // The account id travels in the name cell itself, where the click handler looks for it.
        // Rows of the grouped view are made without it.
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(r.accountId));
        item->setToolTip(r.name + QStringLiteral(" \u2014 open its ledger"));
        item->setForeground(link);
        return item;
    };

    if (m->grouped) {
        headings({QStringLiteral("Group"), QStringLiteral("Debit"), QStringLiteral("Credit")});
        const std::vector<TrialBalanceGroupRow> groups = rollUpTrialBalance(closing);
        m->table->setRowCount(int(groups.size()));
        for (int i = 0; i < int(groups.size()); ++i) {
            const TrialBalanceGroupRow &g = groups[size_t(i)];
            m->table->setItem(i, 0, _item(g.groupName));
            m->table->setItem(i, 1, _item(_shown(g.debit, g.debit != 0), true));
            m->table->setItem(i, 2, _item(_shown(g.credit, g.credit != 0), true));
        }
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        header->setMinimumSectionSize(80);
    } else if (m->options.showTransactions) {
        headings({QStringLiteral("Account"), QStringLiteral("Opening Dr"), QStringLiteral("Opening Cr"),
                  QStringLiteral("Trans. Dr"), QStringLiteral("Trans. Cr"), QStringLiteral("Closing Dr"),
                  QStringLiteral("Closing Cr")});
        // Finds an account's opening row by id, since the two lists need not match in order or
        // length. The pointers refer into pair.opening, so the map must not outlive this call.
        std::unordered_map<int64_t, const TrialBalanceRow *> opening;
        for (const TrialBalanceRow &r : pair.opening)
            opening.emplace(r.accountId, &r);
        m->table->setRowCount(int(closing.size()));
        for (int i = 0; i < int(closing.size()); ++i) {
            const TrialBalanceRow &r = closing[size_t(i)];
            const auto found = opening.find(r.accountId);
            // An account with no opening row counts as starting from zero, so its whole closing
            // figure appears as movement.
            const double od = found != opening.end() ? found->second->debit : 0;
            const double oc = found != opening.end() ? found->second->credit : 0;
            // Opening and closing are netted to one side, while movement is kept apart for debits
            // and credits. Opening 100 Dr and 40 Cr with closing 250 Dr and 90 Cr shows Opening Dr
            // 60, Trans. Dr 150, Trans. Cr 50 and Closing Dr 160, and 60 + 150 - 50 = 160.
            const double open = od - oc, close = r.debit - r.credit;
            const double moveDr = r.debit - od, moveCr = r.credit - oc;
            m->table->setItem(i, 0, nameItem(r));
            m->table->setItem(i, 1, _item(_shown(open, open > 0), true));
            m->table->setItem(i, 2, _item(_shown(-open, open < 0), true));
            m->table->setItem(i, 3, _item(_shown(moveDr, moveDr != 0), true));
            m->table->setItem(i, 4, _item(_shown(moveCr, moveCr != 0), true));
            m->table->setItem(i, 5, _item(_shown(close, close > 0), true));
            m->table->setItem(i, 6, _item(_shown(-close, close < 0), true));
        }
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Set after the call for all columns, which would overwrite it. With seven columns the
        // name gets a starting width of 220 that the user can drag, and the table scrolls
        // sideways; the three-column views stretch the name over the spare width instead.
        header->setSectionResizeMode(0, QHeaderView::Interactive);
        header->resizeSection(0, 220);
    } else {
        headings({QStringLiteral("Account"), QStringLiteral("Debit"), QStringLiteral("Credit")});
        m->table->setRowCount(int(closing.size()));
        for (int i = 0; i < int(closing.size()); ++i) {
            const TrialBalanceRow &r = closing[size_t(i)];
            // Only one side is filled: a net of -75 leaves Debit blank and shows 75 under Credit.
            const double net = r.debit - r.credit;
            m->table->setItem(i, 0, nameItem(r));
            m->table->setItem(i, 1, _item(_shown(net, net > 0), true));
            m->table->setItem(i, 2, _item(_shown(-net, net < 0), true));
        }
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    header->setMinimumSectionSize(90);
    m_body->setCurrentIndex(kStatementPage);
}

// The exclusive end used by the screen, the PDF and the workbook alike, so all three cover the
// same days. Until a period is chosen, an end in the future is cut back to the start of tomorrow:
// with the range ending on 1 April and today being 10 June of the year before, this gives 11 June
// 00:00. A chosen period is used as it stands, even if it ends in the future.
QDateTime TrialBalanceTab::statementEnd() const
{
    const QDateTime endOfToday = m_clock.now().date().addDays(1).startOfDay();
    if (!m->periodChosen && m->range.to > endOfToday)
        return endOfToday;
    return m->range.to;
}

QFuture<QByteArray> TrialBalanceTab::buildPdf()
{
    // Everything the document depends on is copied before the query starts, so a change of period,
    // view or business name while it runs cannot mix into the result. The date printed is the last
    // day covered: an end of 11 June 00:00 gives 10 June.
    const QDateTime end = statementEnd();
    const QDate asOf = end.date().addDays(-1);
    const QString name = businessName();
    const bool grouped = m->grouped;
    // The callback captures the database by reference, so it has to outlive the pending PDF.
    AppDatabase &db = m_db;
    return reportsui::thenOnWindow(trialBalance(m_db, end), this,
                                   [&db, asOf, name, grouped](const std::vector<TrialBalanceRow> &rows) {
                                       return buildTrialBalancePdf(asOf, name, db, grouped, rows);
                                   });
}

QFuture<std::shared_ptr<Workbook>> TrialBalanceTab::buildWorkbook()
{
    const QDateTime end = statementEnd();
    const QDate asOf = end.date().addDays(-1);
    const QString name = businessName();
    const bool grouped = m->grouped;
    // The workbook is built off the window's thread by Launch::Async, so the callback works only
    // on copied values and must not touch the tab or its widgets.
    return trialBalance(m_db, end)
        .then(QtFuture::Launch::Async, [asOf, name, grouped](const std::vector<TrialBalanceRow> &rows) {
            return std::make_shared<Workbook>(trialBalanceWorkbook(rows, asOf, name, grouped));
        });
}

// --- ProfitLossTab ---

struct ProfitLossTab::Parts
{
    // Used in full, with its exclusive end: unlike the trial balance, this tab does not cut the
    // opening period back to today.
    DateRange range;
    // The answer now on screen. It is empty from the start of a load until the answer arrives, and
    // editStockValue() opens no dialog while it is empty.
    std::optional<ProfitAndLoss> figures{};
    PeriodBar *bar{};
    PdfPrintButton *pdf{};
    StatusCard *card{};
};

ProfitLossTab::ProfitLossTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent)
    : StatementTab(context, dialogs, std::move(actions), parent),
      m(new Parts{.range = _financialYearOfToday(context.clock())})
{
    setObjectName(QStringLiteral("profitLossTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m->bar = new PeriodBar(m->range, m_clock, dialogs, this);
    connect(m->bar, &PeriodBar::periodChanged, this, &ProfitLossTab::setPeriod);
    m->pdf = new PdfPrintButton(
        QStringLiteral("Profit & Loss"), QStringLiteral("profit_and_loss.pdf"), [this] { return buildPdf(); },
        m_actions.openPdf);
    m->bar->addTrailing(m->pdf);
    if (ExportButton *button = makeExportButton([this] { return buildWorkbook(); }, QStringLiteral("Profit-and-Loss")))
        m->bar->addTrailing(button);
    layout->addWidget(m->bar);
    layout->addWidget(m_body, 1);
    // Settings only supply the business name here, so a change to them does not read the figures
    // again.
    m_settingsWatch = watchSettings(m_db, this, [this](const SettingsMap &settings) { m_settings = settings; });
    load();
}

ProfitLossTab::~ProfitLossTab()
{
    deleteChildrenFirst(this);
}

void ProfitLossTab::setPeriod(const DateRange &period)
{
    m->range = period;
    m->bar->setPeriod(period);
    load();
}

QString ProfitLossTab::messageText() const
{
    return m_body->currentIndex() == kMessagePage ? m_message->text() : QString();
}

void ProfitLossTab::load()
{
    const quint64 generation = startLoad();
    // Clearing the old figures keeps the stock dialog from opening with the values of the previous
    // period.
    m->figures.reset();
    // A failed load keeps the progress indicator.
    onResult(profitAndLossWithStockOverride(m_db, m->range.from, m->range.to), this,
             [this, generation](const ProfitAndLoss &pl) {
                 if (!isCurrent(generation))
                     return;
                 // Stored before render(), and also when there is nothing to list, so figures()
                 // holds the answer by the time shown() is emitted.
                 m->figures = pl;
                 render(pl);
                 finishLoad();
             });
}

void ProfitLossTab::render(const ProfitAndLoss &pl)
{
    // Stock counts as something to show: a period with no postings but with opening or closing
    // stock still gets its statement. This return comes before resetList(), so the earlier content
    // and its card stay alive behind the message.
    if (pl.income.empty() && pl.expenses.empty() && pl.closingStock == 0 && pl.openingStock == 0) {
        m_message->setText(QStringLiteral("Nothing in this period"));
        m_body->setCurrentIndex(kMessagePage);
        return;
    }
    resetList();
    // The sign goes into the wording and the colour, and the amount is shown without it: -500
    // reads "Net loss" with 500. Exactly zero counts as a profit.
    const double net = pl.netProfit();
    const QString netTitle = net >= 0 ? QStringLiteral("Net profit") : QStringLiteral("Net loss");
    m->card = new StatusCard;
    m->card->setStatus(net >= 0 ? StatusCard::Tone::positive : StatusCard::Tone::negative, netTitle,
                       QString::number(pl.netMarginPct(), 'f', 1) + QStringLiteral("% of income"), inr(std::fabs(net)));
    auto *cardBox = new QWidget;
    auto *cardLayout = new QVBoxLayout(cardBox);
    cardLayout->setContentsMargins(12, 12, 12, 0);
    cardLayout->addWidget(m->card);
    addLine(cardBox);

    addLine(makeSectionHeader(QStringLiteral("INCOME")));
    for (const PlRow &r : pl.income)
        addLine(new AmountRow(r.name, r.amount, {.onTap = ledgerOpener(r.accountId)}));
    addLine(new AmountRow(QStringLiteral("Total income"), pl.totalIncome, {.bold = true}));
    addLine(makeSectionHeader(QStringLiteral("EXPENSES")));
    for (const PlRow &r : pl.expenses)
        addLine(new AmountRow(r.name, r.amount, {.onTap = ledgerOpener(r.accountId)}));
    addLine(new AmountRow(QStringLiteral("Total expenses"), pl.totalExpenses, {.bold = true}));
    addLine(makeSectionHeader(QStringLiteral("OPENING STOCK")));
    auto *opening = new AmountRow(QStringLiteral("Opening stock"), pl.openingStock,
                                  {.sub = QStringLiteral("Stock at the period's start, valued as the closing stock")});
    opening->setObjectName(QStringLiteral("openingStockRow"));
    addLine(opening);
    addLine(makeSectionHeader(QStringLiteral("CLOSING STOCK")));
    // The row names the source of its figure. When the value was entered by hand, the system's own
    // figure goes underneath so that the two can be compared. Tapping the row opens the dialog
    // that changes it.
    auto *stock = new AmountRow(
        pl.closingStockOverridden ? QStringLiteral("Closing stock (entered manually)")
                                  : QStringLiteral("Closing stock (system figure)"),
        pl.closingStock,
        {.onTap = [this] { editStockValue(); },
         .sub = pl.closingStockOverridden ? QStringLiteral("System figure: ") + inr(pl.systemClosingStock)
                                          : QStringLiteral("Qty on hand \u00d7 purchase price \u2014 click to override")});
    stock->setObjectName(QStringLiteral("closingStockRow"));
    stock->setToolTip(QStringLiteral("Enter the closing stock by hand"));
    addLine(stock);
    addLine(divider(nullptr, QStringLiteral("divider")));
    addLine(new AmountRow(QStringLiteral("Gross profit"), pl.grossProfit,
                          {.bold = true, .sub = QStringLiteral("Direct income less direct expenses, plus closing stock, less opening stock")}));
    addLine(new AmountRow(netTitle, std::fabs(net), {.bold = true}));
    addLine(_gap(24, nullptr));
    m_list->addStretch(1);
}

// Gives null while no figures are loaded. The returned dialog deletes itself on closing, so the
// pointer is good only until then. Its parent is the tab and not the tapped row, because the next
// render() deletes the rows.
ClosingStockDialog *ProfitLossTab::editStockValue()
{
    if (!m->figures)
        return nullptr;
    const ProfitAndLoss &pl = *m->figures;
    auto *dialog = new ClosingStockDialog(pl.closingStock, pl.systemClosingStock, pl.closingStockOverridden, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The field's text is read inside the handler, while the dialog still exists, and passed on as
    // plain text.
    connect(dialog, &QDialog::finished, this, [this, dialog](int answer) {
        applyStockAnswer(answer, dialog->field()->text());
    });
    dialog->open();
    return dialog;
}

// Any answer other than save or reset, such as cancelling, leaves both the stored value and the
// screen as they are.
void ProfitLossTab::applyStockAnswer(int answer, const QString &text)
{
    if (answer != ClosingStockDialog::save && answer != ClosingStockDialog::reset)
        return;
    // The figures on screen are stale from here until the reload.
    startLoad();
    // The key is made from the period's end alone, so two periods that end at the same moment
    // share one entered value, whatever their starts.
    const QString key = stockValueOverrideKey(m->range.to);
    QFuture<void> write;
    const std::optional<double> value = typedtext::parseAmount(text).number();
    // Text that does not parse as an amount, an empty field among it, has the same effect as a
    // reset: the stored value is removed and the system figure applies again. The empty then()
    // only drops the count, so both branches give a QFuture<void>.
    if (answer == ClosingStockDialog::reset || !value)
        write = deleteSetting(m_db, key).then([](int) {});
    else
        write = saveSetting(m_db, key, closingStockText(*value));
    // Loads again after a failure too. startLoad() above has already put up the progress page, and
    // without another load the tab would stay there.
    onResult(
        write, this, [this] { load(); },
        [this](std::exception_ptr error) {
            showMessage(this, errorText(FailedAction::save, error));
            load();
        });
}

QFuture<QByteArray> ProfitLossTab::buildPdf()
{
    // Copied now, so a period chosen while the query runs does not change the dates on the
    // document.
    const DateRange range = m->range;
    const QString name = businessName();
    AppDatabase &db = m_db;
    return reportsui::thenOnWindow(
        profitAndLossWithStockOverride(m_db, range.from, range.to), this, [&db, range, name](const ProfitAndLoss &pl) {
            // The PDF is given the last day covered, one day before the exclusive end, whereas the
            // workbook below is given the range's end unchanged. The two builders expect different
            // ends, so their arguments cannot be swapped.
            return buildProfitLossPdf(range.from.date(), range.to.date().addDays(-1), pl, name, db);
        });
}

QFuture<std::shared_ptr<Workbook>> ProfitLossTab::buildWorkbook()
{
    const DateRange range = m->range;
    const QString name = businessName();
    return profitAndLossWithStockOverride(m_db, range.from, range.to)
        .then(QtFuture::Launch::Async, [range, name](const ProfitAndLoss &pl) {
            return std::make_shared<Workbook>(profitLossWorkbook(pl, name, range.from, range.to));
        });
}

// --- BalanceSheetTab ---

struct BalanceSheetTab::Parts
{
    // The moment given, time of day included. Queries go through queryMoment() instead, which
    // looks only at its date.
    QDateTime asOf;
    QLabel *asOfText{};
    PdfPrintButton *pdf{};
    // Present only while the two sides differ; null otherwise.
    StatusCard *card{};
};

BalanceSheetTab::BalanceSheetTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent)
    : StatementTab(context, dialogs, std::move(actions), parent), m(new Parts{.asOf = context.clock().now()})
{
    setObjectName(QStringLiteral("balanceSheetTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("asOfRow"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    m->asOfText = plainLabel(QStringLiteral("asOfText"), header);
    QFont strong = m->asOfText->font();
    strong.setWeight(QFont::DemiBold);
    m->asOfText->setFont(strong);
    row->addWidget(m->asOfText, 1);
    auto *pick = new QToolButton(header);
    pick->setObjectName(QStringLiteral("asOfButton"));
    pick->setToolTip(QStringLiteral("Choose the date"));
    pick->setAccessibleName(QStringLiteral("Choose the date"));
    setGlyphIcon(pick, Glyph::calendar, 20, QPalette::Highlight);
    connect(pick, &QToolButton::clicked, this, &BalanceSheetTab::pickDate);
    row->addWidget(pick);
    m->pdf = new PdfPrintButton(
        QStringLiteral("Balance Sheet"), QStringLiteral("balance_sheet.pdf"), [this] { return buildPdf(); },
        m_actions.openPdf, header);
    row->addWidget(m->pdf);
    if (ExportButton *button = makeExportButton([this] { return buildWorkbook(); }, QStringLiteral("Balance-Sheet"))) {
        // The button is made as a child of the tab, so it is moved into the header row that lays
        // it out.
        button->setParent(header);
        row->addWidget(button);
    }
    layout->addWidget(header);
    layout->addWidget(m_body, 1);
    m_settingsWatch = watchSettings(m_db, this, [this](const SettingsMap &settings) { m_settings = settings; });
    // Fills in the "As at" text and starts the first read in one step, which is why the label has
    // to exist by this point.
    setAsOf(m->asOf);
}

BalanceSheetTab::~BalanceSheetTab()
{
    deleteChildrenFirst(this);
}

void BalanceSheetTab::setAsOf(const QDateTime &asOf)
{
    m->asOf = asOf;
    m->asOfText->setText(QStringLiteral("As at ") + dmy(asOf));
    load();
}

void BalanceSheetTab::pickDate()
{
    // With no day returned, the date and the figures stay as they are.
    if (const std::optional<QDate> day = m_dialogs.pickDay(this, m->asOf.date()))
        setAsOf(day->startOfDay());
}

// The start of the day after the chosen one, so that the whole chosen day counts. 31 March at
// 14:20 and 31 March at 00:00 both give 1 April 00:00.
QDateTime BalanceSheetTab::queryMoment() const
{
    return m->asOf.date().addDays(1).startOfDay();
}

void BalanceSheetTab::load()
{
    const quint64 generation = startLoad();
    onResult(balanceSheet(m_db, queryMoment()), this, [this, generation](const BalanceSheet &sheet) {
        if (!isCurrent(generation))
            return;
        render(sheet);
        finishLoad();
    });
}

void BalanceSheetTab::render(const BalanceSheet &sheet)
{
    resetList();
    // resetList() has just deleted the previous card along with the old lines. Without this,
    // statusCard() would return a dangling pointer whenever the new sheet agrees and no card is
    // made.
    m->card = nullptr;
    const double difference = sheet.difference();
    if (difference != 0) {
        m->card = new StatusCard;
        m->card->setStatus(StatusCard::Tone::negative, QStringLiteral("Sides differ by ") + inr(std::fabs(difference)),
                           QStringLiteral("Try Rebuild ledger in Business Profile."));
        auto *cardBox = new QWidget;
        auto *cardLayout = new QVBoxLayout(cardBox);
        cardLayout->setContentsMargins(12, 12, 12, 0);
        cardLayout->addWidget(m->card);
        addLine(cardBox);
    }
    // Shared by all three sections, so each account row opens its ledger in the same way.
    const auto rows = [this](const std::vector<PlRow> &list) {
        for (const PlRow &r : list)
            addLine(new AmountRow(r.name, r.amount, {.onTap = ledgerOpener(r.accountId)}));
    };
    addLine(makeSectionHeader(QStringLiteral("ASSETS")));
    rows(sheet.assets);
    addLine(new AmountRow(QStringLiteral("Total assets"), sheet.totalAssets, {.bold = true}));
    addLine(makeSectionHeader(QStringLiteral("LIABILITIES")));
    if (sheet.liabilities.empty())
        addLine(_note(QStringLiteral("No liabilities posted"), nullptr));
    rows(sheet.liabilities);
    addLine(new AmountRow(QStringLiteral("Total liabilities"), sheet.totalLiabilities, {.bold = true}));
    addLine(makeSectionHeader(QStringLiteral("EQUITY")));
    if (sheet.equity.empty())
        addLine(_note(QStringLiteral("No equity posted"), nullptr));
    // Equity is the one section split into groups, each closed by its own total. The profit or
    // loss follows as a plain row with no ledger to open, since it is a calculated figure and not
    // an account.
    for (const GroupedPlRows &group : groupPlRowsByGroup(sheet.equity)) {
        rows(group.rows);
        addLine(new AmountRow(QStringLiteral("Total ") + group.groupName, group.total, {.bold = true}));
    }
    addLine(new AmountRow(QStringLiteral("Profit / (loss) for the period"), sheet.profit));
    addLine(new AmountRow(QStringLiteral("Total equity"), sheet.totalEquity, {.bold = true}));
    addLine(divider(nullptr, QStringLiteral("divider")));
    addLine(new AmountRow(QStringLiteral("Total liabilities & equity"), sheet.totalLiabilitiesAndEquity(),
                          {.bold = true}));
    addLine(_gap(24, nullptr));
    m_list->addStretch(1);
}

QFuture<QByteArray> BalanceSheetTab::buildPdf()
{
    // Prints the chosen day itself, while the query uses the start of the next day. Using
    // queryMoment() for the heading would date the sheet one day late.
    const QDate asOf = m->asOf.date();
    const QString name = businessName();
    AppDatabase &db = m_db;
    return reportsui::thenOnWindow(
        balanceSheet(m_db, queryMoment()), this,
        [&db, asOf, name](const BalanceSheet &sheet) { return buildBalanceSheetPdf(asOf, sheet, name, db); });
}

QFuture<std::shared_ptr<Workbook>> BalanceSheetTab::buildWorkbook()
{
    const QDate asOf = m->asOf.date();
    const QString name = businessName();
    // Uses the same moment as the screen and the PDF. The sheet is built on a pool thread, so only
    // the copied date and name are captured.
    return balanceSheet(m_db, queryMoment()).then(QtFuture::Launch::Async, [asOf, name](const BalanceSheet &sheet) {
        return std::make_shared<Workbook>(balanceSheetWorkbook(sheet, asOf, name));
    });
}

// --- GstLiabilityTab ---

struct GstLiabilityTab::Parts
{
    // Starts as the current calendar month, not the financial year used by the trial balance and
    // profit and loss.
    DateRange range;
    PeriodBar *bar{};
    StatusCard *card{};
};

GstLiabilityTab::GstLiabilityTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent)
    : StatementTab(context, dialogs, std::move(actions), parent),
      m(new Parts{.range = calendarMonthOf(context.clock().now().date())})
{
    setObjectName(QStringLiteral("gstLiabilityTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m->bar = new PeriodBar(m->range, m_clock, dialogs, this);
    connect(m->bar, &PeriodBar::periodChanged, this, &GstLiabilityTab::setPeriod);
    layout->addWidget(m->bar);
    layout->addWidget(m_body, 1);
    load();
}

GstLiabilityTab::~GstLiabilityTab()
{
    deleteChildrenFirst(this);
}

void GstLiabilityTab::setPeriod(const DateRange &period)
{
    m->range = period;
    m->bar->setPeriod(period);
    load();
}

void GstLiabilityTab::load()
{
    const quint64 generation = startLoad();
    // A failed query keeps the progress indicator; another period asks again.
    onResult(gstLiability(m_db, m->range.from, m->range.to), this, [this, generation](const GstLiability &gst) {
        if (!isCurrent(generation))
            return;
        render(gst);
        finishLoad();
    });
}

void GstLiabilityTab::render(const GstLiability &gst)
{
    resetList();
    const double net = gst.netPayable();
    m->card = new StatusCard;
    // Only a net above zero is payable. A net of -300 reads "Input credit carried forward" with
    // 300, and zero takes the same wording with 0.
    m->card->setStatus(net > 0 ? StatusCard::Tone::caution : StatusCard::Tone::positive,
                       net > 0 ? QStringLiteral("GST payable this period")
                               : QStringLiteral("Input credit carried forward"),
                       QStringLiteral("Output tax collected less input credit claimed"), inr(std::fabs(net)));
    auto *cardBox = new QWidget;
    auto *cardLayout = new QVBoxLayout(cardBox);
    cardLayout->setContentsMargins(12, 12, 12, 0);
    cardLayout->addWidget(m->card);
    addLine(cardBox);
    addLine(makeSectionHeader(QStringLiteral("OUTPUT TAX (on your sales)")));
    addLine(new AmountRow(QStringLiteral("CGST"), gst.outputCgst));
    addLine(new AmountRow(QStringLiteral("SGST"), gst.outputSgst));
    addLine(new AmountRow(QStringLiteral("IGST"), gst.outputIgst));
    // Each total is added up here from the three rows above it, so a further tax row would have to
    // be added to the sum as well.
    addLine(new AmountRow(QStringLiteral("Total output"), gst.outputCgst + gst.outputSgst + gst.outputIgst, {.bold = true}));
    addLine(makeSectionHeader(QStringLiteral("INPUT CREDIT (on your purchases)")));
    addLine(new AmountRow(QStringLiteral("CGST"), gst.inputCgst));
    addLine(new AmountRow(QStringLiteral("SGST"), gst.inputSgst));
    addLine(new AmountRow(QStringLiteral("IGST"), gst.inputIgst));
    addLine(new AmountRow(QStringLiteral("Total input"), gst.inputCgst + gst.inputSgst + gst.inputIgst, {.bold = true}));
    addLine(_gap(24, nullptr));
    m_list->addStretch(1);
}

const DateRange &TrialBalanceTab::period() const { return m->range; }
bool TrialBalanceTab::isGrouped() const { return m->grouped; }
// Holds the defaults until the first settings arrive.
const TrialBalanceDisplayOptions &TrialBalanceTab::options() const { return m->options; }
PeriodBar *TrialBalanceTab::periodBar() const { return m->bar; }
// Made once in the constructor and reused by every render, so this pointer stays good for the life
// of the tab, unlike the cards of the other tabs.
StatusCard *TrialBalanceTab::statusCard() const { return m->card; }
QTableWidget *TrialBalanceTab::table() const { return m->table; }
PdfPrintButton *TrialBalanceTab::pdfButton() const { return m->pdf; }
const DateRange &ProfitLossTab::period() const { return m->range; }
PeriodBar *ProfitLossTab::periodBar() const { return m->bar; }
// Null until figures are first shown, and replaced by each render that lists figures; callers
// should ask again after a load instead of keeping the pointer.
StatusCard *ProfitLossTab::statusCard() const { return m->card; }
const std::optional<ProfitAndLoss> &ProfitLossTab::figures() const { return m->figures; }
PdfPrintButton *ProfitLossTab::pdfButton() const { return m->pdf; }
const QDateTime &BalanceSheetTab::asOf() const { return m->asOf; }
// Null means that no difference was found or nothing has been shown yet, so callers have to test
// it.
StatusCard *BalanceSheetTab::statusCard() const { return m->card; }
PdfPrintButton *BalanceSheetTab::pdfButton() const { return m->pdf; }
const DateRange &GstLiabilityTab::period() const { return m->range; }
PeriodBar *GstLiabilityTab::periodBar() const { return m->bar; }
StatusCard *GstLiabilityTab::statusCard() const { return m->card; }
