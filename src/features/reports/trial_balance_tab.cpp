/*
 * Shows the trial balance of a period as a status card above a table, in one of three layouts: by
 * group, by ledger with one net figure, or by ledger with opening, transactions and closing. A
 * change of view or of display options ends in load(), which asks for the rows up to
 * statementEnd() and hands them to render(). The PDF and the workbook do not use the table: they
 * read their rows again, up to the same end and with the current grouping.
 */
#include "features/reports/trial_balance_tab.h"

#include "core/accounting/paise.h"
#include "core/export/xlsx_writer.h"
#include "core/format/format.h"
#include "core/format/money.h"
#include "core/platform/clock.h"
#include "core/platform/future_steps.h"
#include "data/database/reports/statement_jobs.h"
#include "data/database/reports/statement_queries.h"
#include "features/common/company_context.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/painted_rows.h"
#include "features/common/period_bar.h"
#include "features/common/screen_parts.h"
#include "features/reports/report_parts.h"
#include "features/reports/trial_balance_display_settings_sheet.h"
#include "features/reports/window_step.h"
#include "services/company/opening_recovery.h"
#include "services/export/report_workbooks.h"
#include "services/export/statement_pdf.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <unordered_map>

namespace {

// An amount cell shown only when the test holds.
QString _shownWhen(double value, bool when)
{
    // The test is separate from the value so that a caller can pass a negated balance: for a net
    // of -200 the credit cell gets 200 and the debit cell stays blank.
    return when ? inr(value) : QString();
}

// The title is read as Latin-1, so characters outside that set would come out wrong.
TableColumn _money(const char *title)
{
    return {.title = QString::fromLatin1(title), .number = true};
}

} // namespace

struct TrialBalanceTab::Parts
{
    // Takes precedence over the display options: the transactions columns appear only while this
    // is false.
    bool grouped = false;
    // The options last applied, kept to tell a change that matters here from other settings
    // changes.
    TrialBalanceDisplayOptions options{};
    PdfPrintButton *pdf{};
    QPushButton *ledgerView{};
    QPushButton *groupedView{};
    QToolButton *configure{};
    StatusCard *card{};
    QLabel *leftOut{};
    PaintedTable *table{};
    // Turns null by itself when the sheet is closed and deleted, which is how openConfigure()
    // knows to make a new one.
    QPointer<TrialBalanceDisplaySettingsSheet> sheet{};
};

TrialBalanceTab::TrialBalanceTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent)
    : PeriodStatementTab(QStringLiteral("trialBalanceTab"), financialYearOf(context.clock().now().date()), context,
                         dialogs, std::move(actions), parent),
      m(new Parts{.options = TrialBalanceDisplayOptions::fromSettings(context.settings())})
{
    // Both builders run only when asked for, so they pick up the period and view of that moment.
    m->pdf = addPrintingPeriodBar(
        QStringLiteral("Trial Balance"), QStringLiteral("trial_balance.pdf"), [this] { return buildPdf(); },
        [this] { return buildWorkbook(); }, QStringLiteral("Trial-Balance"));

    auto *viewRow = new QWidget(this);
    viewRow->setObjectName(QStringLiteral("viewRow"));
    auto *views = new QHBoxLayout(viewRow);
    views->setContentsMargins(16, 0, 16, 4);
    views->setSpacing(0);
    auto *viewLabel = plainLabel(QStringLiteral("viewLabel"), viewRow);
    viewLabel->setText(QStringLiteral("View"));
    views->addWidget(viewLabel);
    views->addSpacing(12);
    auto *group = new QButtonGroup(viewRow);
    m->ledgerView =
        reportparts::segment(QStringLiteral("Ledger"), QStringLiteral("ledgerViewButton"), group, views, viewRow);
    m->groupedView =
        reportparts::segment(QStringLiteral("Grouped"), QStringLiteral("groupedViewButton"), group, views, viewRow);
    m->ledgerView->setChecked(true);
    m->ledgerView->setProperty("filled", true);
    connect(m->ledgerView, &QPushButton::clicked, this, [this] { setGrouped(false); });
    connect(m->groupedView, &QPushButton::clicked, this, [this] { setGrouped(true); });
    views->addStretch(1);
    m->configure = new QToolButton(viewRow);
    m->configure->setObjectName(QStringLiteral("configureButton"));
    m->configure->setToolTip(QStringLiteral("Configure"));
    m->configure->setAccessibleName(QStringLiteral("Configure"));
    setGlyphIcon(m->configure, Glyph::tune, 20, QPalette::Text);
    connect(m->configure, &QToolButton::clicked, this, [this] { openConfigure(); });
    views->addWidget(m->configure);
    addHeader(viewRow);

    // The figures: the card above a table that scrolls both ways, its headings staying on top.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("trialBalancePage"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(12, 4, 12, 24);
    pageLayout->setSpacing(8);
    m->card = new StatusCard(page);
    pageLayout->addWidget(m->card);
    // An entry another program wrote with an amount the books' totals cannot hold is in none of these figures.
    m->leftOut = plainLabel(QStringLiteral("leftOutNotice"), page, "warning");
    m->leftOut->setWordWrap(true);
    m->leftOut->hide();
    pageLayout->addWidget(m->leftOut);
    m->table = new PaintedTable(QStringLiteral("trialBalanceTable"), page);
    m->table->setFrameShape(QFrame::StyledPanel);
    pageLayout->addWidget(m->table, 1);
    // An account's name opens its ledger, by click or by Enter on its row.
    connect(m->table, &PaintedTable::rowOpened, this, [this](int row) {
        // Rows of the grouped view carry no account, so opening one does nothing.
        const std::optional<int64_t> account = m->table->rows()[size_t(row)].opens;
        if (account && m_actions.openLedger)
            m_actions.openLedger(*account);
    });
    setContent(page);

    context.onSettingsChanged(this, [this] { applySettings(); });
    // Comes last, since render() writes to the card, the notice and the table created above.
    load();
}

TrialBalanceTab::~TrialBalanceTab()
{
    deleteChildrenFirst(this);
}

// Called after a change to the settings, whichever one it was; comparing first avoids reading the
// figures again for changes that leave these options alone.
void TrialBalanceTab::applySettings()
{
    const TrialBalanceDisplayOptions options = TrialBalanceDisplayOptions::fromSettings(m_context.settings());
    if (options == m->options)
        return;
    m->options = options;
    load();
}

// The buttons are brought into line even when the view stays the same, because the call may come
// from code and not from a click. Only a real change reads the figures again.
void TrialBalanceTab::setGrouped(bool grouped)
{
    m->ledgerView->setChecked(!grouped);
    m->groupedView->setChecked(grouped);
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

TrialBalanceDisplaySettingsSheet *TrialBalanceTab::openConfigure()
{
    // At most one sheet is open per tab; a second request returns the one already there.
    if (!m->sheet)
        m->sheet = showTrialBalanceDisplaySettingsSheet(this, m_db);
    return m->sheet;
}

void TrialBalanceTab::load()
{
    // The opening balances are needed only by the transactions view; both come from one job then.
    const bool withOpening = !m->grouped && m->options.showTransactions;
    // The opening figures are taken at the start of the period and the closing ones at
    // statementEnd(). Without an opening date only the closing rows are wanted, and render() does
    // not touch the opening ones.
    QFuture<TrialBalancePair> pair = trialBalancePair(
        m_db, withOpening ? std::optional<QDateTime>(period().from) : std::nullopt, statementEnd());
    read(pair, [this](const TrialBalancePair &result) { render(result); });
}

// Turns the rows into the notice, the card and the table. The checks on the books use the gross
// debits and credits, while both ledger layouts show net balances, so the card's totals can exceed
// what the columns add up to: an account with 500 debit and 200 credit adds both to the totals but
// shows 300 under Debit.
void TrialBalanceTab::render(const TrialBalancePair &pair)
{
    std::vector<TrialBalanceRow> closing;
    for (const TrialBalanceRow &r : pair.closing) {
        // Only accounts with nothing on either side are dropped. One with 500 on both sides stays,
        // and in the plain ledger view shows its name with two blank cells.
        if (r.debit != 0 || r.credit != 0)
            closing.push_back(r);
    }
    const QString leftOut = pair.leftOut.empty() ? QString() : amountsLeftOutOfFiguresNotice(pair.leftOut);
    m->leftOut->setText(leftOut);
    m->leftOut->setVisible(!leftOut.isEmpty());
    if (closing.empty()) {
        // The notice label sits on the content page, so with no rows to show the empty state has
        // to carry its text instead.
        showEmpty(leftOut.isEmpty() ? QStringLiteral("Nothing posted yet") : leftOut);
        return;
    }
    // Added up as paise so that the comparison with zero below can be exact. Plain doubles would
    // not do: 0.10 + 0.20 differs slightly from 0.30 and would report balanced books as out of
    // balance.
    PaiseSum debitSum, creditSum;
    for (const TrialBalanceRow &r : closing) {
        debitSum += r.debit;
        creditSum += r.credit;
    }
    const double debits = debitSum.amount(), credits = creditSum.amount();
    // Positive when the debits are larger. The card shows the size only, not the side.
    const double difference = fromPaise(debitSum.paise() - creditSum.paise());
    const QString totals = QStringLiteral("Debits ") + inr(debits) + QStringLiteral(" \u00b7 Credits ") + inr(credits);
    if (difference == 0)
        m->card->setStatus(StatusCard::Tone::positive, QStringLiteral("Books balance"), totals);
    else
        m->card->setStatus(StatusCard::Tone::negative,
                           QStringLiteral("Out of balance by ") + inr(std::fabs(difference)), totals);

    std::vector<TableRow> rows;
    rows.reserve(closing.size());
    if (m->grouped) {
        m->table->setColumns({{.title = QStringLiteral("Group"), .stretch = true}, _money("Debit"), _money("Credit")});
        // Each side is shown on its own, so a group can have a figure under both Debit and Credit.
        for (const TrialBalanceGroupRow &g : rollUpTrialBalance(closing))
            rows.push_back(
                {.cells = {g.groupName, _shownWhen(g.debit, g.debit != 0), _shownWhen(g.credit, g.credit != 0)}});
        // No link column, as a group has no single ledger to open.
        m->table->setLinkColumn(-1);
    } else if (m->options.showTransactions) {
        m->table->setColumns({{.title = QStringLiteral("Account"), .width = 220},
                              _money("Opening Dr"),
                              _money("Opening Cr"),
                              _money("Trans. Dr"),
                              _money("Trans. Cr"),
                              _money("Closing Dr"),
                              _money("Closing Cr")});
        // Points into pair.opening instead of copying the rows, which holds because the map does
        // not outlive this call.
        std::unordered_map<int64_t, const TrialBalanceRow *> opening;
        for (const TrialBalanceRow &r : pair.opening)
            opening.emplace(r.accountId, &r);
        // Walks the closing rows, so they decide the order and which accounts appear.
        for (const TrialBalanceRow &r : closing) {
            const auto found = opening.find(r.accountId);
            // An account without an opening row starts from zero, and its whole closing figure
            // counts as movement.
            const double od = found != opening.end() ? found->second->debit : 0;
            const double oc = found != opening.end() ? found->second->credit : 0;
            // Opening and closing are netted to one side, but the movement keeps both. With an
            // opening of 1,000 debit and 200 credit and a closing of 1,500 and 900, the cells are
            // Opening Dr 800, Trans. Dr 500, Trans. Cr 700 and Closing Dr 600; 800 + 500 - 700
            // gives the 600.
            const double open = od - oc, close = r.debit - r.credit;
            const double moveDr = r.debit - od, moveCr = r.credit - oc;
            rows.push_back({.cells = {r.name, _shownWhen(open, open > 0), _shownWhen(-open, open < 0),
                                      _shownWhen(moveDr, moveDr != 0), _shownWhen(moveCr, moveCr != 0),
                                      _shownWhen(close, close > 0), _shownWhen(-close, close < 0)},
                            .opens = r.accountId});
        }
        // The account name in the first column is the link; each row's account id says which
        // ledger it opens.
        m->table->setLinkColumn(0);
    } else {
        m->table->setColumns(
            {{.title = QStringLiteral("Account"), .stretch = true}, _money("Debit"), _money("Credit")});
        for (const TrialBalanceRow &r : closing) {
            // One figure on the side where the balance sits: 300 debit against 500 credit gives
            // -200, shown as 200 under Credit.
            const double net = r.debit - r.credit;
            rows.push_back(
                {.cells = {r.name, _shownWhen(net, net > 0), _shownWhen(-net, net < 0)}, .opens = r.accountId});
        }
        m->table->setLinkColumn(0);
    }
    // Read again after a save (the figures stayed on screen meanwhile), the table keeps its place; in a new view
    // or period it starts at the top.
    if (state() == State::content)
        m->table->replaceRows(std::move(rows));
    else
        m->table->setRows(std::move(rows));
    // Called after the state() test above, which has to see the state from before these figures
    // are shown.
    showContent();
}

// The exclusive end of the figures. A period nobody chose is cut off at the end of today: on 10
// June, with a period running to the next 1 April, this is the start of 11 June. A chosen period
// is used as it stands, even when it ends in the future.
QDateTime TrialBalanceTab::statementEnd() const
{
    const QDateTime endOfToday = m_clock.now().date().addDays(1).startOfDay();
    if (!periodChosen() && period().to > endOfToday)
        return endOfToday;
    return period().to;
}

// End, name and grouping are fixed now and captured by value, so switching the view while the rows
// are read does not change the document. The database is captured by reference and must still
// exist when the rows arrive.
QFuture<QByteArray> TrialBalanceTab::buildPdf()
{
    const QDateTime end = statementEnd();
    // The end is exclusive, so the statement is dated the day before it.
    const QDate asOf = end.date().addDays(-1);
    const QString name = businessName();
    const bool grouped = m->grouped;
    AppDatabase &db = m_db;
    return reportsui::thenOnWindow(trialBalance(m_db, end), this,
                                   [&db, asOf, name, grouped](const std::vector<TrialBalanceRow> &rows) {
                                       return buildTrialBalancePdf(asOf, name, db, grouped, rows);
                                   });
}

// The step after the read holds only copies and touches neither the tab nor its widgets, as it
// must to run on a pool thread. It gets closing rows only, so the workbook has no opening or
// transactions figures even when the table shows them.
QFuture<std::shared_ptr<Workbook>> TrialBalanceTab::buildWorkbook()
{
    const QDateTime end = statementEnd();
    const QDate asOf = end.date().addDays(-1);
    const QString name = businessName();
    const bool grouped = m->grouped;
    return futures::nextOnPool(trialBalance(m_db, end),
                               [asOf, name, grouped](const std::vector<TrialBalanceRow> &rows) {
                                   return std::make_shared<Workbook>(trialBalanceWorkbook(rows, asOf, name, grouped));
                               });
}

// The view asked for; its figures may still be on their way.
bool TrialBalanceTab::isGrouped() const
{
    return m->grouped;
}
const TrialBalanceDisplayOptions &TrialBalanceTab::options() const
{
    return m->options;
}
StatusCard *TrialBalanceTab::statusCard() const
{
    return m->card;
}
// Empty and hidden while no entry has been left out of the figures.
QLabel *TrialBalanceTab::leftOutNotice() const
{
    return m->leftOut;
}
PaintedTable *TrialBalanceTab::table() const
{
    return m->table;
}
PdfPrintButton *TrialBalanceTab::pdfButton() const
{
    return m->pdf;
}
