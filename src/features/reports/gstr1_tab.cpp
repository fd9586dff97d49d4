/*
 * Shows one month's GSTR-1 return as a scrolling page of cards and tables, and builds the same
 * month's workbook. Loading queries the database, turns the report into ready-made text on a pool
 * thread, then passes it to the render step, which creates the widgets. Rendering moves the rows
 * out of the prepared figures, so each set can be drawn only once. The workbook takes its own
 * path: it queries the month again and works from the raw report, not from the displayed text.
 */
#include "features/reports/gstr1_tab.h"

#include "core/export/xlsx_writer.h"
#include "core/format/format.h"
#include "core/invoice/invoice_document.h"
#include "core/platform/future_steps.h"
#include "data/database/gst/gst_returns.h"
#include "features/common/company_context.h"
#include "features/common/painted_rows.h"
#include "features/reports/report_parts.h"
#include "services/export/gst_workbooks.h"

#include <QFrame>
#include <QLabel>

#include <algorithm>
#include <set>

using namespace gst_returns;

// The month's report as the tab shows it, every text made: a busy month holds thousands of invoice rows, so this
// is made on a worker and the window's thread only hands the rows to their tables.
struct Gstr1Tab::Figures
{
    // When this is set the other fields keep their defaults, and render() shows the empty message
    // without reading them.
    bool nothing = false;
    QList<reportparts::ValueLine> summary;
    // Counts distinct vouchers, so it can be lower than the number of rows in b2b.
    int b2bInvoices = 0;
    QString b2clLimit;
    // The cells in these rows carry no column names; their order must match the titles render()
    // gives each table.
    std::vector<TableRow> b2b;
    std::vector<TableRow> b2cl;
    std::vector<TableRow> b2cs;
    std::vector<TableRow> hsn;
    bool missingHsn = false;
    std::vector<GstDocRow> docs;
};

namespace {

// Serves both invoice tables. The GSTIN cell is the only difference, so withGstin must agree with
// the titles and the first number column passed to _table().
std::vector<TableRow> _invoiceRows(const std::vector<GstInvoiceRow> &rows, bool withGstin)
{
    std::vector<TableRow> out;
    out.reserve(rows.size());
    for (const GstInvoiceRow &row : rows) {
        QStringList cells{row.invoiceNo, row.partyName};
        // A missing GSTIN still adds an empty cell; without it the rate and amounts would shift
        // one column to the left.
        if (withGstin)
            cells << row.gstin.value_or(QString());
        // The three taxes are added into one Tax cell: stored amounts of 900, 900 and 0 are
        // formatted as a single 1800.
        cells << wholeGstRateText(row.rate) << inr(row.taxable) << inr(row.cgst + row.sgst + row.igst);
        out.push_back({.cells = std::move(cells)});
    }
    return out;
}

// numbersFrom is the zero-based index of the first number column. With the six B2B titles and 3,
// Rate, Taxable and Tax are number columns, and only the last, Tax, stretches.
std::vector<TableColumn> _columns(const QStringList &titles, int numbersFrom)
{
    std::vector<TableColumn> columns;
    for (int c = 0; c < titles.size(); ++c)
        columns.push_back({.title = titles[c], .number = c >= numbersFrom, .stretch = c == titles.size() - 1});
    return columns;
}

// A table of the page, as tall as its rows: the page scrolls, the table sideways on its own.
PaintedTable *_table(const QString &name, const QStringList &titles, int numbersFrom, std::vector<TableRow> rows)
{
    auto *table = new PaintedTable(name);
    table->setColumns(_columns(titles, numbersFrom));
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setFrameShape(QFrame::StyledPanel);
    table->setRows(std::move(rows));
    table->setFitToRows(true);
    return table;
}

} // namespace

Gstr1Tab::Gstr1Tab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent)
    : MonthlyGstTab(QStringLiteral("gstr1Tab"), {QStringLiteral("GSTR1-"), QStringLiteral("GSTR-1 ")}, context, dialogs,
                    std::move(actions), parent)
{
    // Called from this constructor's body, where virtual calls already reach this class's
    // overrides; during the base constructor they would not.
    load();
}

void Gstr1Tab::loadMonth()
{
    // The worker's function captures nothing and sees only the report, so it never touches the tab
    // or its widgets. The shared pointer lets the result be passed on without copying the rows.
    auto figures = futures::nextOnPool(gstr1(m_db, monthStart(), monthEnd()), [](const Gstr1Report &r) {
        auto f = std::make_shared<Figures>();
        // Both tests are needed: a month whose taxable total comes to zero is still shown if it
        // has HSN rows.
        f->nothing = r.totalTaxable() == 0 && r.hsn.empty();
        if (f->nothing)
            return f;
        f->summary = {{QStringLiteral("Invoices"), QString::number(r.invoiceCount()), false},
                      {QStringLiteral("Total taxable value"), inr(r.totalTaxable()), false},
                      {QStringLiteral("Total tax"), inr(r.totalTax()), true}};
        // One invoice can fill several rows, for example one per rate. Rows with voucher ids 7, 7
        // and 9 count as 2 invoices.
        std::set<int64_t> b2bVouchers;
        for (const GstInvoiceRow &row : r.b2b)
            b2bVouchers.insert(row.voucherId);
        f->b2bInvoices = int(b2bVouchers.size());
        // The limit of the month shown (the limit changed on 1 August 2024).
        f->b2clLimit = inr(b2clLimit(r.month.date()));
        f->b2b = _invoiceRows(r.b2b, true);
        f->b2cl = _invoiceRows(r.b2cl, false);
        for (const GstB2csRow &row : r.b2cs)
            f->b2cs.push_back({.cells = {row.placeOfSupply, row.type, wholeGstRateText(row.rate), inr(row.taxable),
                                         inr(row.cgst + row.sgst + row.igst)}});
        for (const GstHsnRow &h : r.hsn) {
            // Once one row lacks a code the flag stays true for the month. That row shows a dash
            // in place of the blank, and render() adds the caution card.
            f->missingHsn = f->missingHsn || h.hsn.isEmpty();
            f->hsn.push_back({.cells = {h.hsn.isEmpty() ? QStringLiteral("\u2014") : h.hsn, h.uqc, qty(h.quantity),
                                        wholeGstRateText(h.rate), inr(h.taxable), inr(h.cgst + h.sgst + h.igst)}});
        }
        f->docs = r.docs;
        return f;
    });
    read(figures, [this](const std::shared_ptr<Figures> &f) { render(*f); });
}

// Takes the figures by non-const reference because the table rows are moved out of them; the
// counts and flags stay readable.
void Gstr1Tab::render(Figures &f)
{
    if (f.nothing) {
        showEmpty(QStringLiteral("No sales in this month"));
        return;
    }
    startLines();
    addLine(reportparts::padded(reportparts::valueCard(f.summary)));
    const QString noSales = QStringLiteral("No sales to GSTIN-registered customers");
    addLine(reportparts::section(QStringLiteral("B2B \u2014 registered buyers"),
                                 QString::number(f.b2bInvoices) + QStringLiteral(" invoices")));
    if (f.b2b.empty())
        addLine(reportparts::note(noSales, QStringLiteral("emptyLine")));
    else
        addLine(reportparts::padded(_table(QStringLiteral("b2bTable"),
                                           {QStringLiteral("Invoice"), QStringLiteral("Party"), QStringLiteral("GSTIN"),
                                            QStringLiteral("Rate"), QStringLiteral("Taxable"), QStringLiteral("Tax")},
                                           3, std::move(f.b2b))));
    addLine(reportparts::section(QStringLiteral("B2CL \u2014 large inter-state, unregistered"),
                                 QStringLiteral("Invoices over ") + f.b2clLimit));
    if (f.b2cl.empty())
        addLine(reportparts::note(QStringLiteral("None"), QStringLiteral("emptyLine")));
    else
        addLine(reportparts::padded(_table(QStringLiteral("b2clTable"),
                                           {QStringLiteral("Invoice"), QStringLiteral("Party"), QStringLiteral("Rate"),
                                            QStringLiteral("Taxable"), QStringLiteral("Tax")},
                                           2, std::move(f.b2cl))));
    addLine(reportparts::section(QStringLiteral("B2CS \u2014 other retail"), QStringLiteral("Summarised")));
    if (f.b2cs.empty())
        addLine(reportparts::note(QStringLiteral("None"), QStringLiteral("emptyLine")));
    else
        addLine(reportparts::padded(_table(QStringLiteral("b2csTable"),
                                           {QStringLiteral("Place of supply"), QStringLiteral("Type"),
                                            QStringLiteral("Rate"), QStringLiteral("Taxable"), QStringLiteral("Tax")},
                                           2, std::move(f.b2cs))));
    addLine(
        reportparts::section(QStringLiteral("HSN summary"), QString::number(f.hsn.size()) + QStringLiteral(" rows")));
    if (f.missingHsn) {
        auto *card = new StatusCard;
        card->setObjectName(QStringLiteral("missingHsnCard"));
        card->setStatus(StatusCard::Tone::caution, QStringLiteral("Some items have no HSN/SAC code"),
                        QStringLiteral("The portal rejects a blank HSN. Add the code on those items before filing."));
        addLine(reportparts::padded(card));
    }
    // Unlike the invoice and B2CS sections, this one has no "None" note: the table is added even
    // without rows.
    addLine(reportparts::padded(_table(QStringLiteral("hsnTable"),
                                       {QStringLiteral("HSN"), QStringLiteral("UQC"), QStringLiteral("Qty"),
                                        QStringLiteral("Rate"), QStringLiteral("Taxable"), QStringLiteral("Tax")},
                                       2, std::move(f.hsn))));
    addLine(reportparts::section(QStringLiteral("Document series"), QString()));
    // One card for each series. The total and the cancelled count are shown as reported, with
    // nothing subtracted: 10 and 2 appear as 10 and 2.
    for (const GstDocRow &d : f.docs) {
        QFrame *card =
            reportparts::valueCard({{d.fromNo + QStringLiteral(" to ") + d.toNo, QString::number(d.totalNumber), true},
                                    {QStringLiteral("Invoices for outward supply"), QString(), false},
                                    {QStringLiteral("Cancelled"), QString::number(d.cancelled), false}});
        card->setObjectName(QStringLiteral("documentSeries"));
        card->setProperty("card", false);
        addLine(reportparts::padded(card));
    }
    endLines(32);
}

// Returns null unless content is showing, and also for a section without rows, where a note stands
// in for the table. Callers must check the result.
PaintedTable *Gstr1Tab::table(const QString &name) const
{
    return state() == State::content ? findChild<PaintedTable *>(name) : nullptr;
}

QFuture<std::shared_ptr<Workbook>> Gstr1Tab::buildWorkbook()
{
    // The name and GSTIN are read before the work starts and captured by value, so the pool thread
    // needs neither the tab nor its settings.
    const QString name = businessName();
    const QString gstin = m_context.settings().value(QStringLiteral("gstin"));
    return futures::nextOnPool(gstr1(m_db, monthStart(), monthEnd()), [name, gstin](const Gstr1Report &r) {
        return std::make_shared<Workbook>(gstr1Workbook(r, name, gstin));
    });
}
