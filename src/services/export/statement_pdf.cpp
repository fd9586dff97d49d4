/*
 * Renders the trial balance, the balance sheet and the profit and loss statement as PDF bytes. A
 * build function first reads the seller's details in a database job, then passes them with the
 * report to its render function on the thread pool. The render function collects a flat list of
 * layout blocks, header first and then sections from top to bottom, and _render turns that list
 * into pages. The render functions touch no database, so they can be called directly once the
 * seller is known. The order in which blocks are pushed is the order on the page.
 */
#include "services/export/statement_pdf_worker.h"

#include "core/accounting/account_type.h"
#include "core/format/format.h"
#include "core/format/money.h"
#include "core/platform/future_steps.h"
#include "core/printing/flow_layout.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "services/export/report_workbooks.h"
#include "services/ledger/ledger_pdf_worker.h"

#include <QtConcurrent>

#include <cmath>

namespace {

using namespace printing;

// The base of every text style here. Headings and totals derive changed copies from it, so a
// change of size here reaches all plain text, while the headings set sizes of their own.
const TextStyle _body{.size = 9};

QString _typeLabel(AccountType type)
{
    // There is no default case, so a compiler can warn when AccountType gains a value that is not
    // listed. Such a value would read "Expense" through the return below the switch.
    switch (type) {
    case AccountType::asset:
        return QStringLiteral("Asset");
    case AccountType::liability:
        return QStringLiteral("Liability");
    case AccountType::equity:
        return QStringLiteral("Equity");
    case AccountType::income:
        return QStringLiteral("Income");
    case AccountType::expense:
        return QStringLiteral("Expense");
    }
    return QStringLiteral("Expense");
}

QString _cell(double value)
{
    // A 0 gives a blank table cell, so a row shows a figure only on the side that has one. The
    // totals and statement lines call amountText directly and do print a zero.
    return value == 0 ? QString() : amountText(value);
}

// The header block: the seller at the left, the title and the date at the right, ruled off below.
std::vector<BlockPtr> _statementHeader(const QString &businessName, const QImage &logo, const QString &periodLine,
                                       const QString &title, const QString &address, const QString &gstin,
                                       const QString &phone)
{
    // The business name is always the first line; address, phone and GSTIN are added only when
    // they are set, so a missing one leaves no gap in the header.
    std::vector<BlockPtr> lines{text(businessName, _body.withSize(16).withBold())};
    if (!address.isEmpty())
        lines.push_back(text(address, _body));
    if (!phone.isEmpty())
        lines.push_back(text(QStringLiteral("Ph: ") + phone, _body));
    if (!gstin.isEmpty())
        lines.push_back(text(QStringLiteral("GSTIN: ") + gstin, _body.withBold()));
    std::vector<RowItem> items;
    // The gap belongs to the logo: without a picture both are left out and the seller's lines
    // start at the left edge.
    if (!logo.isNull()) {
        items.push_back(natural(image(logo, 42, 140)));
        items.push_back(fixed(gap(10), 10));
    }
    items.push_back(parts(column(std::move(lines))));
    items.push_back(natural(column({text(title.toUpper(), _body.withSize(12).withBold(), Align::right),
                                    text(periodLine, _body, Align::right)})));
    return {row(std::move(items)), gap(10), rule(1.5, 1.5)};
}

// For the statements of a single day. The profit and loss covers a range and calls
// _statementHeader itself with its own period line.
std::vector<BlockPtr> _header(const QString &title, const QDate &asOf, const QString &businessName,
                              const StatementSeller &seller)
{
    return _statementHeader(businessName, seller.logo, QStringLiteral("As at ") + _period(asOf), title,
                            seller.address, seller.gstin, seller.phone);
}

BlockPtr _divider(double thickness = 1)
{
    return rule(thickness, 16);
}

// A label at the left and its amount at the right, with 2 points above and below.
BlockPtr _amountLine(const QString &label, double amount, bool bold)
{
    // One style serves the label and the amount, so a total is bold on both sides.
    const TextStyle style = _body.withBold(bold);
    return box(row({parts(text(label, style)), natural(text(amountText(amount), style, Align::right))}),
               {.padding = QMarginsF(0, 2, 0, 2)});
}

// A statement section's heading, in bold over a thin rule.
void _sectionHeading(std::vector<BlockPtr> &blocks, const QString &title)
{
    blocks.push_back(text(title, _body.withSize(11).withBold()));
    blocks.push_back(_divider(0.5));
}

// A section's rows, then a rule and the section's total in bold.
void _rowsAndTotal(std::vector<BlockPtr> &blocks, const std::vector<PlRow> &rows, const QString &totalLabel,
                   double total)
{
    // Only name and amount are printed; the row's group, which the workbook shows in a column,
    // does not appear. With no rows the rule and the total still follow.
    for (const PlRow &r : rows)
        blocks.push_back(_amountLine(r.name, r.amount, false));
    blocks.push_back(_divider());
    blocks.push_back(_amountLine(totalLabel, total, true));
}

QByteArray _render(std::vector<BlockPtr> blocks)
{
    // All three statements end here, which keeps their paper size and margin the same. The blocks
    // are taken by value, so callers move their list in and must not use it afterwards.
    FlowDocument doc;
    doc.pageSize = QPageSize(QPageSize::A4);
    doc.margin = 28;
    doc.blocks = std::move(blocks);
    return renderPdf(doc);
}

} // namespace

StatementSeller readStatementSeller(sql::Executor &ex, const AppDatabase &db)
{
    // A setting that is missing becomes an empty text, which the header then skips. All four reads
    // use the one executor, so call this from inside a database job, as the build functions do.
    StatementSeller seller;
    seller.address = readSetting(ex, db, QStringLiteral("address")).value_or(QString());
    seller.phone = readSetting(ex, db, QStringLiteral("phone")).value_or(QString());
    seller.gstin = readSetting(ex, db, QStringLiteral("gstin")).value_or(QString());
    seller.logo = loadLedgerLogo(ex, db);
    return seller;
}

QByteArray renderTrialBalancePdf(const QDate &asOf, const QString &businessName, const StatementSeller &seller,
                                 bool grouped, const std::vector<TrialBalanceRow> &rows)
{
    std::vector<BlockPtr> blocks = _header(
        grouped ? QStringLiteral("Trial Balance \u2014 Grouped") : QStringLiteral("Trial Balance"), asOf, businessName,
        seller);
    blocks.push_back(gap(12));

    Table t;
    t.style.header = _body.withBold();
    t.style.cell = _body;
    t.style.headerFill = QColor(224, 224, 224);
    t.style.borderWidth = 1;
    t.style.border = Qt::black;
    t.style.cellPadding = QMarginsF(5, 5, 5, 5);
    // These add up the figures as they are put into the table, netted ones in the flat form, so
    // the total line always belongs to the columns above it.
    double debit = 0, credit = 0;
    if (grouped) {
        t.columns = {{QStringLiteral("Group"), Align::left, {}, 0, true},
                     {QStringLiteral("Type"), Align::left, {}},
                     {QStringLiteral("Debit"), Align::right, {}},
                     {QStringLiteral("Credit"), Align::right, {}}};
        // A group's debit and credit are printed as the roll-up gives them; only the flat form
        // below nets the two sides.
        for (const TrialBalanceGroupRow &g : rollUpTrialBalance(rows)) {
            t.rows.push_back({g.groupName, _typeLabel(g.type), _cell(g.debit), _cell(g.credit)});
            debit += g.debit;
            credit += g.credit;
        }
    } else {
        t.columns = {{QStringLiteral("Code"), Align::left, {}},
                     {QStringLiteral("Account"), Align::left, {}, 0, true},
                     {QStringLiteral("Type"), Align::right, {}},
                     {QStringLiteral("Debit"), Align::right, {}},
                     {QStringLiteral("Credit"), Align::right, {}}};
        // Each account on the side of its balance, as the tab shows it: a party group that was debited 7,733 and
        // credited 5,000 reads Dr 2,733.
        for (const TrialBalanceRow &r : rows) {
            // Skips only accounts with nothing on either side. One with 500 on both passes, nets
            // to 0 and appears as a row with two blank amounts that adds nothing to the totals.
            if (r.debit == 0 && r.credit == 0)
                continue;
            const double net = r.debit - r.credit;
            // At most one of the two is above 0: 200 debit and 1,200 credit give a net of -1,000,
            // shown as 1,000 credit. Netting takes the same amount off both sides, so books that
            // balance before it still balance after it.
            const double dr = net > 0 ? net : 0, cr = net < 0 ? -net : 0;
            t.rows.push_back({r.code, r.name, _typeLabel(r.type), _cell(dr), _cell(cr)});
            debit += dr;
            credit += cr;
        }
    }
    // Read before the table is moved into its block, because the rows must not be relied on after
    // the move.
    const bool empty = t.rows.empty();
    blocks.push_back(table(std::move(t)));
    blocks.push_back(_divider());
    const TextStyle bold = _body.withBold();
    // The total is a row of its own below the table and not a table row, so the check for an empty
    // table sees accounts or groups only.
    blocks.push_back(row({parts(text(QStringLiteral("Total   "), bold, Align::right)),
                          fixed(text(amountText(debit), bold, Align::right), 80), fixed(gap(12), 12),
                          fixed(text(amountText(credit), bold, Align::right), 80)}));
    // Also reached when accounts exist but each was skipped for having no movement. The note then
    // stands below the bare table header and a total line of zeros.
    if (empty) {
        blocks.push_back(gap(10));
        blocks.push_back(text(QStringLiteral("Nothing posted yet."), _body));
    }
    return _render(std::move(blocks));
}

QByteArray renderBalanceSheetPdf(const QDate &asOf, const BalanceSheet &sheet, const QString &businessName,
                                 const StatementSeller &seller)
{
    std::vector<BlockPtr> blocks = _header(QStringLiteral("Balance Sheet"), asOf, businessName, seller);
    blocks.push_back(gap(14));
    _sectionHeading(blocks, QStringLiteral("ASSETS"));
    _rowsAndTotal(blocks, sheet.assets, QStringLiteral("Total assets"), sheet.totalAssets);

    blocks.push_back(gap(18));
    _sectionHeading(blocks, QStringLiteral("LIABILITIES"));
    // The note explains the empty section; the rule and the total are still printed after it.
    if (sheet.liabilities.empty())
        blocks.push_back(text(QStringLiteral("No liabilities posted"), _body));
    _rowsAndTotal(blocks, sheet.liabilities, QStringLiteral("Total liabilities"), sheet.totalLiabilities);

    blocks.push_back(gap(14));
    _sectionHeading(blocks, QStringLiteral("EQUITY"));
    // Equity does not go through _rowsAndTotal, because every group closes with its own bold
    // total. The period's profit stands outside the groups, just above the rule and the section's
    // total.
    for (const GroupedPlRows &group : groupPlRowsByGroup(sheet.equity)) {
        for (const PlRow &r : group.rows)
            blocks.push_back(_amountLine(r.name, r.amount, false));
        blocks.push_back(_amountLine(QStringLiteral("Total ") + group.groupName, group.total, true));
    }
    blocks.push_back(_amountLine(QStringLiteral("Profit / (loss) for the period"), sheet.profit, false));
    blocks.push_back(_divider());
    blocks.push_back(_amountLine(QStringLiteral("Total equity"), sheet.totalEquity, true));

    blocks.push_back(gap(10));
    blocks.push_back(_divider(1));
    blocks.push_back(_amountLine(QStringLiteral("Total liabilities & equity"),
                                 sheet.totalLiabilities + sheet.totalEquity, true));
    // Positive when the assets are the larger side: 1,000 against 600 of liabilities and 300 of
    // equity leaves 100. Any result other than 0 adds the red line at the foot of the statement.
    const double difference = r2(sheet.totalAssets - (sheet.totalLiabilities + sheet.totalEquity));
    if (difference != 0) {
        blocks.push_back(gap(10));
        blocks.push_back(text(QStringLiteral("Difference \u2014 books do not balance: ") + amountText(difference),
                              _body.withBold().withColor(QColor(244, 67, 54))));
    }
    return _render(std::move(blocks));
}

QByteArray renderProfitLossPdf(const QDate &from, const QDate &to, const ProfitAndLoss &pl, const QString &businessName,
                               const StatementSeller &seller)
{
    // Both dates are printed as given, so `to` is the last day of the period itself. This differs
    // from profitLossWorkbook, whose end is the day after; passing that end here would print one
    // day too many.
    std::vector<BlockPtr> blocks =
        _statementHeader(businessName, seller.logo, _period(from) + QStringLiteral(" to ") + _period(to),
                         QStringLiteral("Profit & Loss"), seller.address, seller.gstin, seller.phone);
    blocks.push_back(gap(14));
    _sectionHeading(blocks, QStringLiteral("INCOME"));
    _rowsAndTotal(blocks, pl.income, QStringLiteral("Total income"), pl.totalIncome);

    blocks.push_back(gap(18));
    _sectionHeading(blocks, QStringLiteral("EXPENSES"));
    _rowsAndTotal(blocks, pl.expenses, QStringLiteral("Total expenses"), pl.totalExpenses);

    blocks.push_back(gap(18));
    // The stock section has no total line; its two figures are shown so that the reader can follow
    // the gross profit below.
    _sectionHeading(blocks, QStringLiteral("STOCK"));
    blocks.push_back(_amountLine(QStringLiteral("Opening stock"), pl.openingStock, false));
    blocks.push_back(_amountLine(pl.closingStockOverridden ? QStringLiteral("Closing stock (entered manually)")
                                                           : QStringLiteral("Closing stock (system figure)"),
                                 pl.closingStock, false));

    blocks.push_back(gap(10));
    blocks.push_back(_divider(1));
    blocks.push_back(_amountLine(QStringLiteral("Gross profit"), pl.grossProfit, true));
    // The sign of the net result moves into the label: -1,500 prints as "Net loss" with 1,500, and
    // exactly 0 counts as a profit. The gross profit above keeps its label and is passed on with
    // its sign.
    const double net = pl.netProfit();
    blocks.push_back(_amountLine(net >= 0 ? QStringLiteral("Net profit") : QStringLiteral("Net loss"), std::fabs(net),
                                 true));
    return _render(std::move(blocks));
}

QFuture<QByteArray> buildTrialBalancePdf(const QDate &asOf, const QString &businessName, AppDatabase &db,
                                         bool grouped, std::vector<TrialBalanceRow> rows)
{
    // The reading job holds `db` by reference, so the database must outlive that job. The second
    // step owns all it needs: date and name are copied and the rows moved in, since the parameters
    // are gone by the time it runs.
    return futures::nextOnPool(db.run([&db](sql::Executor &ex) { return readStatementSeller(ex, db); }),
                               [asOf, businessName, grouped, rows = std::move(rows)](const StatementSeller &seller) {
                                   return renderTrialBalancePdf(asOf, businessName, seller, grouped, rows);
                               });
}

QFuture<QByteArray> buildBalanceSheetPdf(const QDate &asOf, BalanceSheet sheet, const QString &businessName,
                                         AppDatabase &db)
{
    // Same two steps as for the trial balance. The sheet is taken by value and moved into the
    // second step, so a caller that has finished with it can move it in and avoid a copy.
    return futures::nextOnPool(db.run([&db](sql::Executor &ex) { return readStatementSeller(ex, db); }),
                               [asOf, businessName, sheet = std::move(sheet)](const StatementSeller &seller) {
                                   return renderBalanceSheetPdf(asOf, sheet, businessName, seller);
                               });
}

QFuture<QByteArray> buildProfitLossPdf(const QDate &from, const QDate &to, ProfitAndLoss pl, const QString &businessName,
                                       AppDatabase &db)
{
    // Only the seller is read from the database here; the profit and loss figures are those the
    // caller passed, so the PDF matches them even if the books change meanwhile.
    return futures::nextOnPool(db.run([&db](sql::Executor &ex) { return readStatementSeller(ex, db); }),
                               [from, to, businessName, pl = std::move(pl)](const StatementSeller &seller) {
                                   return renderProfitLossPdf(from, to, pl, businessName, seller);
                               });
}
