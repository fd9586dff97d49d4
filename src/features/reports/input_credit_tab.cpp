/*
 * Reads one month's input credit register and shows it as a summary, a warning about credit at
 * risk, a table by rate and a list of bills. loadMonth() starts the read, a pool thread turns the
 * report into a Figures full of finished texts, and render() builds the widgets from it on the
 * window's thread. render() moves the rows out of the Figures, so one Figures serves one
 * rendering. The workbook doesn't use these figures: buildWorkbook() reads the register again for
 * the same month.
 */
#include "features/reports/input_credit_tab.h"

#include "core/export/xlsx_writer.h"
#include "core/format/format.h"
#include "core/invoice/invoice_document.h"
#include "core/platform/future_steps.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "data/database/gst/gst_returns.h"
#include "features/common/icons.h"
#include "features/common/painted_rows.h"
#include "features/common/report_rows.h"
#include "features/reports/report_parts.h"
#include "services/export/gst_workbooks.h"

#include <QIcon>
#include <QListView>

#include <algorithm>

using namespace gst_returns;

// One bill of the month as the list paints it, every text made.
struct InputCreditBillLine
{
    QString party;
    QString subtitle;
    QString credit;
    QString total;
    bool hasGstin = false;
};

// The month's register as the tab shows it: a busy month holds thousands of bills, so this is made on a worker
// and the window's thread only hands the rows to their lists.
struct InputCreditTab::Figures
{
    // Stays true until the report proves to have rows; render() then shows the empty note and
    // reads no other field.
    bool nothing = true;
    QList<reportparts::ValueLine> summary;
    QString atRisk; // none when every bill's credit can be claimed
    std::vector<TableRow> byRate;
    std::vector<InputCreditBillLine> bills;
};

namespace {

// Runs on a pool thread, so it touches no widget, icon or colour and works from the report alone.
// Whatever depends on the theme is left to BillRowsModel::data(), which the view calls.
InputCreditTab::Figures _inputCreditFigures(const InputCreditReport &r)
{
    InputCreditTab::Figures f;
    f.nothing = r.rows.empty();
    if (f.nothing)
        return f;
    f.summary = {{QStringLiteral("Taxable value"), inr(r.taxable()), false},
                 {QStringLiteral("CGST"), inr(r.cgst()), false},
                 {QStringLiteral("SGST"), inr(r.sgst()), false},
                 {QStringLiteral("IGST"), inr(r.igst()), false},
                 {QStringLiteral("---"), QString(), false},
                 {QStringLiteral("Credit available"), inr(r.totalCredit()), true}};
    // An amount of zero leaves the text empty, and render() takes an empty text as the sign to
    // leave the warning card out.
    if (r.atRisk() > 0)
        f.atRisk = inr(r.atRisk());
    auto rates = r.byRate();
    // The table runs from the lowest rate to the highest, whatever order byRate() gives; entries
    // with the same rate would keep their order.
    std::stable_sort(rates.begin(), rates.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // The four sums are taken by position and must match the column order in render(): taxable
    // value, CGST, SGST, IGST. Changing the order on one side alone would put figures under the
    // wrong titles.
    for (const auto &[rate, sums] : rates)
        f.byRate.push_back({.cells = {wholeGstRateText(rate) + QLatin1Char('%'), inr(sums[0]), inr(sums[1]),
                                      inr(sums[2]), inr(sums[3])}});
    f.bills.reserve(r.rows.size());
    for (const InputCreditRow &row : r.rows) {
        // A GSTIN that is present but empty counts as missing, just like no value at all, so both
        // get the warning icon and the same wording.
        const bool known = row.gstin && !row.gstin->isEmpty();
        // The subtitle holds two lines split by a line break. A bill with reference B-12 and no
        // GSTIN reads "B-12", its date and its rate on the first line and "No GSTIN on file" on
        // the second. The credit is the three taxes together: CGST 90, SGST 90 and IGST 0 give
        // 180.
        f.bills.push_back({.party = row.party,
                           .subtitle = row.reference + QStringLiteral(" \u00b7 ") + dmy(row.date) +
                                       QStringLiteral(" \u00b7 ") + wholeGstRateText(row.rate) + QStringLiteral("%\n") +
                                       (known ? *row.gstin : QStringLiteral("No GSTIN on file")),
                           .credit = inr(row.cgst + row.sgst + row.igst),
                           .total = inr(row.total),
                           .hasGstin = known});
    }
    return f;
}

// The month's bills: the supplier, the reference, date and rate with the GSTIN (or its absence) under it, and
// the credit over the bill's total at the right; a bill without a GSTIN is marked.
class BillRowsModel : public RowsModel<InputCreditBillLine>
{
public:
    using RowsModel::RowsModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const InputCreditBillLine *row = rowAt(index);
        if (!row)
            return {};
        // The texts come ready from the row, while the icon is made on request from the current
        // colours, so a change of theme needs no new read.
        switch (role) {
        case Qt::DisplayRole:
            return row->party;
        case reportrows::subtitleRole:
            return row->subtitle;
        case reportrows::iconRole:
            return row->hasGstin ? glyphIcon(Glyph::checkCircle, currentColorScheme().success, 20)
                                 : glyphIcon(Glyph::warning, currentStatusColors().lowStock, 20);
        case reportrows::trailingRole:
            return row->credit;
        case reportrows::trailingSubRole:
            return row->total;
        case Qt::ToolTipRole:
            return row->hasGstin ? row->party : row->party + QStringLiteral(": no GSTIN on file");
        case Qt::AccessibleTextRole:
            return row->party + QStringLiteral(", ") + row->credit;
        default:
            return {};
        }
    }
};

} // namespace

InputCreditTab::InputCreditTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent)
    : MonthlyGstTab(QStringLiteral("inputCreditTab"),
                    {QStringLiteral("Input-Credit-"), QStringLiteral("Input tax credit ")}, context, dialogs,
                    std::move(actions), parent)
{
    // Called here and not from the base constructor, because a virtual call made there would not
    // reach this class's loadMonth().
    load();
}

void InputCreditTab::loadMonth()
{
    // The lambda captures nothing, so the pool thread holds no pointer to the tab. The shared
    // pointer lets the finished rows travel back without copying them.
    auto figures =
        futures::nextOnPool(inputCreditRegister(m_db, monthStart(), monthEnd()), [](const InputCreditReport &r) {
            return std::make_shared<InputCreditTab::Figures>(_inputCreditFigures(r));
        });
    read(figures, [this](const std::shared_ptr<InputCreditTab::Figures> &f) { render(*f); });
}

// Takes the figures by a reference that can change, since the rate rows and the bills are moved
// into their lists. Rendering the same object twice would leave both lists empty the second time.
void InputCreditTab::render(InputCreditTab::Figures &f)
{
    if (f.nothing) {
        showEmpty(QStringLiteral("No purchases or GST expenses this month"));
        return;
    }
    startLines();
    addLine(reportparts::padded(reportparts::valueCard(f.summary, "success")));
    if (!f.atRisk.isEmpty()) {
        auto *card = new StatusCard;
        card->setObjectName(QStringLiteral("atRiskCard"));
        card->setStatus(
            StatusCard::Tone::negative, f.atRisk + QStringLiteral(" cannot be claimed yet"),
            QStringLiteral(
                "Those bills have no supplier GSTIN. Add it to the party and the credit becomes claimable."));
        addLine(reportparts::padded(card));
    }
    addLine(reportparts::section(QStringLiteral("By rate"), QString()));
    auto *table = new PaintedTable(QStringLiteral("byRateTable"));
    table->setColumns({{.title = QStringLiteral("Rate")},
                       {.title = QStringLiteral("Taxable"), .number = true},
                       {.title = QStringLiteral("CGST"), .number = true},
                       {.title = QStringLiteral("SGST"), .number = true},
                       {.title = QStringLiteral("IGST"), .number = true, .stretch = true}});
    // The table is for reading: without selection or focus, neither a click nor the Tab key stops
    // on it.
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setFrameShape(QFrame::StyledPanel);
    table->setRows(std::move(f.byRate));
    table->setFitToRows(true);
    addLine(reportparts::padded(table));

    addLine(reportparts::section(QStringLiteral("Bills"), QString()));
    // The list doesn't exist yet when the model is made, and a Qt view doesn't own its model.
    // Making the list its parent afterwards ties their lifetimes, so the model goes when the list
    // does.
    auto *model = new BillRowsModel;
    QListView *bills = paintedRowList(QStringLiteral("billList"), model, nullptr);
    model->setParent(bills);
    bills->setItemDelegate(new ReportRowDelegate(bills));
    bills->setSelectionMode(QAbstractItemView::NoSelection);
    bills->setFocusPolicy(Qt::NoFocus);
    model->setRows(std::move(f.bills));
    addLine(bills);
    reportparts::fitInPage(bills);
    endLines(32);
}

// Looks the table up by the name given in render() instead of keeping a pointer, so no member can
// outlive the widgets of an earlier month. Callers must expect null while no content is shown.
PaintedTable *InputCreditTab::rateTable() const
{
    return state() == State::content ? findChild<PaintedTable *>(QStringLiteral("byRateTable")) : nullptr;
}

QListView *InputCreditTab::bills() const
{
    return state() == State::content ? findChild<QListView *>(QStringLiteral("billList")) : nullptr;
}

QFuture<std::shared_ptr<Workbook>> InputCreditTab::buildWorkbook()
{
    // The business name is read before the work goes to the pool and is captured by value, so the
    // worker never reaches into the tab.
    const QString name = businessName();
    return futures::nextOnPool(inputCreditRegister(m_db, monthStart(), monthEnd()), [name](const InputCreditReport &r) {
        return std::make_shared<Workbook>(inputCreditWorkbook(r, name));
    });
}
