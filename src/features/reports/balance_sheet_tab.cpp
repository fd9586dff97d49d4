/*
 * Shows the balance sheet as at a chosen day and makes its PDF and workbook. Setting the date
 * updates the heading and starts a read, whose result is rendered as a fresh set of lines. Both
 * exports run the query again for the date shown instead of using the rendered lines. Screen and
 * exports share one query moment, so they cover the same period.
 */
#include "features/reports/balance_sheet_tab.h"

#include "core/export/xlsx_writer.h"
#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/platform/future_steps.h"
#include "data/database/reports/statement_queries.h"
#include "features/common/divider.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/period_bar.h"
#include "features/common/screen_parts.h"
#include "features/reports/report_parts.h"
#include "features/reports/window_step.h"
#include "services/export/report_workbooks.h"
#include "services/export/statement_pdf.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <cmath>

struct BalanceSheetTab::Parts
{
    QDateTime asOf;
    QLabel *asOfText{};
    PdfPrintButton *pdf{};
    // Set only while the sheet shown has differing sides; null otherwise.
    StatusCard *card{};
};

BalanceSheetTab::BalanceSheetTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent)
    : StatementTab(QStringLiteral("balanceSheetTab"), context, dialogs, std::move(actions), parent),
      m(new Parts{.asOf = m_clock.now()})
{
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
    // No button may come back, and then the header simply goes without one.
    if (ExportButton *button = makeExportButton([this] { return buildWorkbook(); }, QStringLiteral("Balance-Sheet"))) {
        // The button is made without a parent, so it is given one here.
        button->setParent(header);
        row->addWidget(button);
    }
    addHeader(header);
    // Comes last, because it writes to the date label and starts the first read.
    setAsOf(m->asOf);
}

BalanceSheetTab::~BalanceSheetTab()
{
    // Deletes the child widgets while `m` and the other members that their callbacks use still
    // exist.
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
    // No day means the choice was dropped, and the date and lines stay as they are.
    if (const std::optional<QDate> day = m_dialogs.pickDay(this, m->asOf.date()))
        setAsOf(day->startOfDay());
}

QDateTime BalanceSheetTab::queryMoment() const
{
    // The start of the following day, so the whole chosen day lies before it: 31 March gives 1
    // April at 00:00. The day is added to the date, not as 24 hours, so a clock change does not
    // shift it.
    return m->asOf.date().addDays(1).startOfDay();
}

void BalanceSheetTab::load()
{
    read(balanceSheet(m_db, queryMoment()), [this](const BalanceSheet &sheet) { render(sheet); });
}

void BalanceSheetTab::render(const BalanceSheet &sheet)
{
    startLines();
    // Cleared on each render, so a sheet that balances after one that did not leaves no old card
    // behind.
    m->card = nullptr;
    const double difference = sheet.difference();
    if (difference != 0) {
        m->card = new StatusCard;
        // The sign is dropped: a difference of -250 and one of 250 read the same, without telling
        // which side is larger.
        m->card->setStatus(StatusCard::Tone::negative, QStringLiteral("Sides differ by ") + inr(std::fabs(difference)),
                           QStringLiteral("Try Rebuild ledger in Business Profile."));
        addLine(reportparts::topCard(m->card));
    }
    // Adds one line for each account, and a tap opens that account's ledger. An empty list adds
    // nothing, which is why liabilities and equity get a note of their own.
    const auto rows = [this](const std::vector<PlRow> &list) {
        for (const PlRow &r : list)
            addLine(new AmountRow(r.name, r.amount, {.onTap = ledgerOpener(r.accountId)}));
    };
    addLine(makeSectionHeader(QStringLiteral("ASSETS")));
    rows(sheet.assets);
    addLine(new AmountRow(QStringLiteral("Total assets"), sheet.totalAssets, {.bold = true}));
    addLine(makeSectionHeader(QStringLiteral("LIABILITIES")));
    if (sheet.liabilities.empty())
        addLine(reportparts::note(QStringLiteral("No liabilities posted"), QStringLiteral("noteLine")));
    rows(sheet.liabilities);
    addLine(new AmountRow(QStringLiteral("Total liabilities"), sheet.totalLiabilities, {.bold = true}));
    addLine(makeSectionHeader(QStringLiteral("EQUITY")));
    if (sheet.equity.empty())
        addLine(reportparts::note(QStringLiteral("No equity posted"), QStringLiteral("noteLine")));
    // Only equity is split by group, each with its own subtotal after its rows.
    for (const GroupedPlRows &group : groupPlRowsByGroup(sheet.equity)) {
        rows(group.rows);
        addLine(new AmountRow(QStringLiteral("Total ") + group.groupName, group.total, {.bold = true}));
    }
    addLine(new AmountRow(QStringLiteral("Profit / (loss) for the period"), sheet.profit));
    addLine(new AmountRow(QStringLiteral("Total equity"), sheet.totalEquity, {.bold = true}));
    addLine(divider(nullptr, QStringLiteral("divider")));
    addLine(
        new AmountRow(QStringLiteral("Total liabilities & equity"), sheet.totalLiabilitiesAndEquity(), {.bold = true}));
    endLines(24);
}

QFuture<QByteArray> BalanceSheetTab::buildPdf()
{
    // The date and name are copied before the read starts, so a date picked meanwhile cannot put a
    // new heading on the old figures.
    const QDate asOf = m->asOf.date();
    const QString name = businessName();
    // Lets the step capture the database itself instead of the tab.
    AppDatabase &db = m_db;
    return reportsui::thenOnWindow(
        balanceSheet(m_db, queryMoment()), this,
        [&db, asOf, name](const BalanceSheet &sheet) { return buildBalanceSheetPdf(asOf, sheet, name, db); });
}

QFuture<std::shared_ptr<Workbook>> BalanceSheetTab::buildWorkbook()
{
    const QDate asOf = m->asOf.date();
    const QString name = businessName();
    // The workbook is built on the thread pool, so the step holds only copies and touches no
    // widget.
    return futures::nextOnPool(balanceSheet(m_db, queryMoment()), [asOf, name](const BalanceSheet &sheet) {
        return std::make_shared<Workbook>(balanceSheetWorkbook(sheet, asOf, name));
    });
}

const QDateTime &BalanceSheetTab::asOf() const
{
    return m->asOf;
}
// Null before the first result and whenever the last sheet balanced. Each differing sheet gets a
// new card, so ask again after a render instead of keeping the pointer.
StatusCard *BalanceSheetTab::statusCard() const
{
    return m->card;
}
PdfPrintButton *BalanceSheetTab::pdfButton() const
{
    return m->pdf;
}
