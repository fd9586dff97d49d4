/*
 * Shows a period's income, expenses and stock under its net result, and lets the closing stock be
 * entered by hand. load() reads the figures, keeps them in Parts and passes them to render(),
 * which builds the rows anew. The closing stock row opens a dialog on the kept figures; its answer
 * goes to applyStockAnswer(), which changes a setting and loads again. The PDF and the workbook
 * each run the query afresh instead of using the kept figures.
 */
#include "features/reports/profit_loss_tab.h"

#include "core/export/xlsx_writer.h"
#include "core/format/format.h"
#include "core/format/typed_number.h"
#include "core/platform/clock.h"
#include "core/platform/future_steps.h"
#include "core/settings/settings_readers.h"
#include "data/database/reports/statement_jobs.h"
#include "data/database/store/settings_queries.h"
#include "features/common/company_context.h"
#include "features/common/divider.h"
#include "features/common/error_text.h"
#include "features/common/message_bar.h"
#include "features/common/period_bar.h"
#include "features/common/screen_parts.h"
#include "features/reports/closing_stock_dialog.h"
#include "features/reports/report_parts.h"
#include "features/reports/window_step.h"
#include "services/export/report_workbooks.h"
#include "services/export/statement_pdf.h"

#include <QLabel>
#include <QLineEdit>

#include <cmath>

struct ProfitLossTab::Parts
{
    std::optional<ProfitAndLoss> figures{};
    PdfPrintButton *pdf{};
    StatusCard *card{};
};

ProfitLossTab::ProfitLossTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent)
    : PeriodStatementTab(QStringLiteral("profitLossTab"), financialYearOf(context.clock().now().date()), context,
                         dialogs, std::move(actions), parent),
      m(new Parts{})
{
    m->pdf = addPrintingPeriodBar(
        QStringLiteral("Profit & Loss"), QStringLiteral("profit_and_loss.pdf"), [this] { return buildPdf(); },
        [this] { return buildWorkbook(); }, QStringLiteral("Profit-and-Loss"));
    load();
}

ProfitLossTab::~ProfitLossTab()
{
    // The children's callbacks use m. Left to QWidget's destructor, the children would go only
    // after m had been freed.
    deleteChildrenFirst(this);
}

void ProfitLossTab::load()
{
    // Read again after a save, the figures shown stay (and their closing stock can be edited) until the new ones.
    if (!rereading())
        m->figures.reset();
    read(profitAndLossWithStockOverride(m_db, period().from, period().to), [this](const ProfitAndLoss &pl) {
        m->figures = pl;
        render(pl);
    });
}

void ProfitLossTab::render(const ProfitAndLoss &pl)
{
    m->card = nullptr;
    // Stock alone is enough to show the statement, since a change in stock moves the profit even
    // without any income or expense.
    if (pl.income.empty() && pl.expenses.empty() && pl.closingStock == 0 && pl.openingStock == 0) {
        showEmpty(QStringLiteral("Nothing in this period"));
        return;
    }
    startLines();
    const double net = pl.netProfit();
    // The title and tone carry the sign, so the amount is shown without it: a net of -1250 reads
    // "Net loss" with 1250. Exactly zero counts as a profit.
    const QString netTitle = net >= 0 ? QStringLiteral("Net profit") : QStringLiteral("Net loss");
    m->card = new StatusCard;
    m->card->setStatus(net >= 0 ? StatusCard::Tone::positive : StatusCard::Tone::negative, netTitle,
                       QString::number(pl.netMarginPct(), 'f', 1) + QStringLiteral("% of income"), inr(std::fabs(net)));
    addLine(reportparts::topCard(m->card));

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
    // The wording follows the flag and not the amounts, so a value entered by hand that equals the
    // system figure is still marked as entered.
    auto *stock =
        new AmountRow(pl.closingStockOverridden ? QStringLiteral("Closing stock (entered manually)")
                                                : QStringLiteral("Closing stock (system figure)"),
                      pl.closingStock,
                      {.onTap = [this] { editStockValue(); },
                       .sub = pl.closingStockOverridden
                                  ? QStringLiteral("System figure: ") + inr(pl.systemClosingStock)
                                  : QStringLiteral("Qty on hand \u00d7 purchase price \u2014 click to override")});
    stock->setObjectName(QStringLiteral("closingStockRow"));
    stock->setToolTip(QStringLiteral("Enter the closing stock by hand"));
    addLine(stock);
    addLine(divider(nullptr, QStringLiteral("divider")));
    // Shown with its sign, unlike the net figure, because this title stays the same for a loss.
    addLine(new AmountRow(
        QStringLiteral("Gross profit"), pl.grossProfit,
        {.bold = true,
         .sub = QStringLiteral("Direct income less direct expenses, plus closing stock, less opening stock")}));
    addLine(new AmountRow(netTitle, std::fabs(net), {.bold = true}));
    endLines(24);
}

ClosingStockDialog *ProfitLossTab::editStockValue()
{
    // Without figures there is nothing to edit and the result is null, so callers have to check
    // it.
    if (!m->figures)
        return nullptr;
    const ProfitAndLoss &pl = *m->figures;
    auto *dialog = new ClosingStockDialog(pl.closingStock, pl.systemClosingStock, pl.closingStockOverridden, this);
    // The returned pointer is good only until the dialog closes. Its deletion is deferred, so the
    // handler of finished can still read the field.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this,
            [this, dialog](int answer) { applyStockAnswer(answer, dialog->field()->text()); });
    dialog->open();
    return dialog;
}

void ProfitLossTab::applyStockAnswer(int answer, const QString &text)
{
    // Any other answer, such as a cancelled dialog, leaves the setting as it is.
    if (answer != ClosingStockDialog::save && answer != ClosingStockDialog::reset)
        return;
    showStale();
    // The key is made from the period's end alone, so periods that start on different days but end
    // on the same one share the override.
    const QString key = stockValueOverrideKey(period().to);
    QFuture<void> write;
    const std::optional<double> value = typedtext::parseAmount(text).number();
    // Text that gives no number removes the override just as a reset does. The test is for a
    // missing value, not for zero, so an amount of 0 is stored as an override. The empty step
    // after deleteSetting() drops its count, so that both branches yield a QFuture<void>.
    if (answer == ClosingStockDialog::reset || !value)
        write = futures::next(deleteSetting(m_db, key), [](int) {});
    else
        write = saveSetting(m_db, key, closingStockText(*value));
    // Both outcomes read again, so the figures shown match the stored setting even when the write
    // failed.
    onResult(
        write, this, [this] { load(); },
        [this](std::exception_ptr error) {
            showMessage(this, errorText(FailedAction::save, error));
            load();
        });
}

QFuture<QByteArray> ProfitLossTab::buildPdf()
{
    // Range and name are taken before the query starts, so a period changed meanwhile cannot put
    // new dates over old figures.
    const DateRange range = period();
    const QString name = businessName();
    AppDatabase &db = m_db;
    return reportsui::thenOnWindow(
        profitAndLossWithStockOverride(m_db, range.from, range.to), this, [&db, range, name](const ProfitAndLoss &pl) {
            // The range ends at the start of the day after its last one, while the PDF takes the
            // last day itself: an end of 1 April 2026 is passed as 31 March 2026.
            return buildProfitLossPdf(range.from.date(), range.to.date().addDays(-1), pl, name, db);
        });
}

QFuture<std::shared_ptr<Workbook>> ProfitLossTab::buildWorkbook()
{
    const DateRange range = period();
    const QString name = businessName();
    // This step runs on a pool thread, so it works on copies and touches neither the tab nor its
    // widgets.
    return futures::nextOnPool(
        profitAndLossWithStockOverride(m_db, range.from, range.to), [range, name](const ProfitAndLoss &pl) {
            return std::make_shared<Workbook>(profitLossWorkbook(pl, name, range.from, range.to));
        });
}

StatusCard *ProfitLossTab::statusCard() const
{
    return m->card;
}
const std::optional<ProfitAndLoss> &ProfitLossTab::figures() const
{
    return m->figures;
}
PdfPrintButton *ProfitLossTab::pdfButton() const
{
    return m->pdf;
}
