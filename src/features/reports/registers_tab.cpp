/*
 * Lists the vouchers of one register type for a period, page by page, under a summary of their
 * totals. Choosing a type calls load(), which reads the first page, builds the list and then has
 * showSummary() ask for the totals; scrolling near the bottom calls fetchMore(). These steps share
 * the type, the paging flags and the moment of reading in Parts. load() first drops the summary
 * and page reads still under way, so their late answers do not mix with the new register. The
 * workbook runs a query of its own.
 */
#include "features/reports/registers_tab.h"

#include "core/export/xlsx_writer.h"
#include "core/format/format.h"
#include "core/invoice/numbering.h"
#include "core/platform/clock.h"
#include "core/platform/future_steps.h"
#include "core/theme/app_theme.h"
#include "data/database/gst/gst_returns.h"
#include "features/common/company_context.h"
#include "features/common/painted_rows.h"
#include "features/common/period_bar.h"
#include "features/common/report_rows.h"
#include "features/common/screen_parts.h"
#include "features/reports/report_parts.h"
#include "services/export/report_workbooks.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

using namespace gst_returns;

namespace {

// What is still to be paid on an entry, when more than half a paisa.
std::optional<double> _due(const RegisterEntry &e)
{
    // A total of 1180 with 1000 paid leaves 180 due; a remainder of 0.001 from rounding, or an
    // overpaid entry with its negative difference, gives none.
    const double due = e.total - e.paid;
    return due > 0.005 ? std::optional(due) : std::nullopt;
}

// The register's vouchers: the party, the reference and date (and GSTIN) under it, the total at the right with
// what is still due under it.
class RegisterRowsModel : public RowsModel<RegisterEntry>
{
public:
    using RowsModel::RowsModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        // An index without a row behind it gives an empty value for every role.
        const RegisterEntry *e = rowAt(index);
        if (!e)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return e->party;
        case reportrows::subtitleRole:
            return e->reference + QStringLiteral(" \u00b7 ") + dmy(e->date) +
                   (e->gstin ? QStringLiteral(" \u00b7 ") + *e->gstin : QString());
        case reportrows::trailingRole:
            return inr(e->total);
        case reportrows::trailingSubRole:
            return _due(*e) ? inr(*_due(*e)) + QStringLiteral(" due") : QString();
        case reportrows::trailingSubColorRole:
            return currentColorScheme().onBanner;
        case reportrows::idRole:
        case rowKeyRole:
            return QVariant::fromValue<qlonglong>(e->id);
        case Qt::ToolTipRole:
            return QStringLiteral("Open the document");
        case Qt::AccessibleTextRole:
            return e->party + QStringLiteral(", ") + e->reference + QStringLiteral(", ") + inr(e->total);
        default:
            return {};
        }
    }
};

// What is still due on the register's vouchers, as the type owes it: a customer's bill is collected, a
// supplier's paid, a sales return refunded to the customer and a purchase return received back from the supplier.
QString _unpaidLabel(const QString &type)
{
    if (type == QLatin1String("sales_return"))
        return QStringLiteral("Still to refund");
    if (type == QLatin1String("purchase_return"))
        return QStringLiteral("Still to receive back");
    return type == QLatin1String("sale") ? QStringLiteral("Still to collect") : QStringLiteral("Still to pay");
}

// The summary and the later pages load on channels of their own, so both can be under way at once
// and dropLoad() can name each. The numbers have to differ.
constexpr int kSummaryChannel = 1;
constexpr int kMoreChannel = 2;

} // namespace

// load() sets summary, list and model together, and they are null before the first rows arrive and
// while the period is empty. The list owns the model. `more` means that another page may exist,
// and `fetching` holds fetchMore() back while rows are being read.
struct RegistersTab::Parts
{
    QString type = QStringLiteral("sale");
    std::vector<QPushButton *> segments{};
    QWidget *summary{};
    QListView *list{};
    RowsModel<RegisterEntry> *model{};
    bool more = false;
    bool fetching = false;
    // The moment the register shown was read at: its later pages and its summary allocate payments as of it.
    QDateTime now{};
    std::function<void(int64_t)> openVoucher;
};

RegistersTab::RegistersTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions,
                           std::function<void(int64_t)> openVoucher, QWidget *parent)
    : PeriodStatementTab(QStringLiteral("registersTab"), financialYearOf(context.clock().now().date()), context,
                         dialogs, std::move(actions), parent),
      m(new Parts{.openVoucher = std::move(openVoucher)})
{
    auto *segmentRow = new QWidget(this);
    segmentRow->setObjectName(QStringLiteral("registerTypes"));
    auto *segments = new QHBoxLayout(segmentRow);
    segments->setContentsMargins(12, 6, 12, 6);
    segments->setSpacing(0);
    const std::pair<const char *, const char *> types[] = {{"Sales", "sale"},
                                                           {"Purchases", "purchase"},
                                                           {"Sales Return", "sales_return"},
                                                           {"Purchase Return", "purchase_return"}};
    for (const auto &[label, type] : types) {
        QPushButton *b = reportparts::segment(QString::fromLatin1(label),
                                              QStringLiteral("registerType_") + QString::fromLatin1(type), nullptr,
                                              segments, segmentRow);
        // setType() compares this property with the chosen type to find the button to mark.
        b->setProperty("registerType", QString::fromLatin1(type));
        connect(b, &QPushButton::clicked, this, [this, t = QString::fromLatin1(type)] { setType(t); });
        m->segments.push_back(b);
    }
    segments->addStretch(1);
    addHeader(segmentRow);
    PeriodBar *bar = makePeriodBar();
    if (ExportButton *button = makeExportButton([this] { return buildWorkbook(); }, QString()))
        bar->addTrailing(button);
    addHeader(bar);
    QScrollBar *scroll = linesArea()->verticalScrollBar();
    // With a maximum of 1000, any value from 960 up asks for the next page. The signal repeats
    // while the user scrolls, and fetchMore() turns the extra calls away.
    connect(scroll, &QScrollBar::valueChanged, this, [this, scroll](int value) {
        if (value >= scroll->maximum() - 40)
            fetchMore();
    });
    // Marks the first type's button and starts the first read, so it has to come after the buttons
    // and headers are made.
    setType(m->type);
}

RegistersTab::~RegistersTab()
{
    // The scroll bar's and the list's handlers use m, so they have to be gone before it is freed.
    deleteChildrenFirst(this);
}

QString RegistersTab::typeLabel() const
{
    return VoucherTypeDefaults::titleFor(m->type);
}

void RegistersTab::setType(const QString &type)
{
    m->type = type;
    for (QPushButton *b : m->segments) {
        const bool on = b->property("registerType").toString() == type;
        b->setChecked(on);
        b->setProperty("filled", on);
        // Qt does not restyle a widget when a dynamic property changes; unpolishing and polishing
        // it applies the rules that depend on "filled".
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
    load();
}

void RegistersTab::load()
{
    // A summary or page of rows still coming answers the older question.
    dropLoad(kSummaryChannel);
    dropLoad(kMoreChannel);
    if (m_export)
        m_export->setFileTitle(QString(typeLabel()).replace(QLatin1Char(' '), QLatin1Char('-')) +
                                   QStringLiteral("-Register"),
                               typeLabel() + QStringLiteral(" register"));
    // Both flags are set before the read, so scrolling meanwhile cannot ask for a page of the new
    // register at the old list's offset.
    m->more = false;
    m->fetching = true;
    m->now = m_clock.now();
    // Read again after a save, the rows the list holds are read again in one, so that it stays where it was
    // scrolled to; the old summary stays until the new one replaces it.
    const bool again = rereading() && m->model;
    // With three full pages loaded, three pages' worth is read at once. A shorter list still asks
    // for a whole page, which leaves room for vouchers just added.
    const int count = again ? std::max(kPageSize, m->model->rowCount()) : kPageSize;
    // The first page first, so rows show at once; the totals follow from one aggregate query.
    read(salesRegister(m_db, period().from, period().to, m->type, m->now, count, 0),
         [this, again, count](const std::vector<RegisterEntry> &entries) {
             m->fetching = false;
             // The list is kept and only its rows change. If the last voucher has gone, the code
             // below shows the empty text instead.
             if (again && m->model && !entries.empty()) {
                 // Compared with the count asked for, which can be several pages here, and not
                 // with kPageSize.
                 m->more = int(entries.size()) == count;
                 // The chosen row stays on its voucher.
                 keepingPlace(m->list, [&] { m->model->setRows(entries); });
                 reportparts::fitInPage(m->list);
                 showSummary();
                 return;
             }
             // Cleared before the page is built anew, because the summary and paging callbacks
             // test these pointers to tell whether their widgets are still there.
             m->summary = nullptr;
             m->list = nullptr;
             m->model = nullptr;
             if (entries.empty()) {
                 showEmpty(QStringLiteral("No ") + typeLabel().toLower() + QStringLiteral("s in this period"));
                 return;
             }
             startLines();
             m->summary = reportparts::replacingBox(QStringLiteral("registerSummaryBox"));
             addLine(m->summary);
             auto *model = new RegisterRowsModel;
             m->model = model;
             m->list = paintedRowList(QStringLiteral("registerEntries"), model, nullptr);
             // A view does not own its model; with the list as parent, the two are deleted
             // together.
             model->setParent(m->list);
             m->list->setItemDelegate(new ReportRowDelegate(m->list));
             // The voucher's id comes through idRole, so the handler needs no access to the
             // entries. Without an openVoucher callback a click does nothing.
             const auto open = [this](const QModelIndex &index) {
                 if (m->openVoucher && index.isValid())
                     m->openVoucher(index.data(reportrows::idRole).toLongLong());
             };
             connect(m->list, &QListView::clicked, this, open);
             connect(m->list, &QListView::activated, this, open);
             addLine(m->list);
             // A full page only suggests that more follow. If the register ends exactly there, the
             // next read returns no rows and clears the flag.
             m->more = int(entries.size()) == kPageSize;
             m->model->setRows(entries);
             reportparts::fitInPage(m->list);
             endLines(0);
             showSummary();
         });
}

void RegistersTab::showSummary()
{
    // Named with its class because this tab's own load() hides it. The totals come from a query
    // over the whole period, so they also count vouchers not yet scrolled to.
    Page::load(
        registerSummary(m_db, period().from, period().to, m->type, m->now),
        [this](const RegisterSummary &s) {
            // The box may have gone by the time the totals arrive.
            if (!m->summary)
                return;
            m->summary->layout()->addWidget(reportparts::padded(reportparts::valueCard(
                {{QString::number(s.count) + QStringLiteral(" bills"), QString(), false},
                 {QStringLiteral("Taxable"), inr(s.taxable), false},
                 {QStringLiteral("Tax"), inr(s.tax), false},
                 {QStringLiteral("Total"), inr(s.total), true},
                 {_unpaidLabel(m->type), inr(s.unpaid), false}})));
        },
        kSummaryChannel);
}

void RegistersTab::fetchMore()
{
    if (!m->more || m->fetching || !m->model)
        return;
    // The offset below is the number of rows held, so a second call before the answer would read
    // the same page and list its vouchers twice.
    m->fetching = true;
    Page::load(
        salesRegister(m_db, period().from, period().to, m->type, m->now, kPageSize, int(m->model->rows().size())),
        [this](const std::vector<RegisterEntry> &entries) {
            if (!m->model)
                return;
            m->fetching = false;
            m->more = int(entries.size()) == kPageSize;
            m->model->appendRows(entries);
            reportparts::fitInPage(m->list);
        },
        kMoreChannel);
}

QStringList RegistersTab::summaryLines() const
{
    return reportparts::valueCardLines(m->summary);
}

// One line for each loaded voucher, as "party | reference and date | total | due"; a settled
// voucher ends in an empty last part, and pages not yet fetched are missing.
QStringList RegistersTab::entryLines() const
{
    QStringList out;
    if (!m->model)
        return out;
    for (int i = 0; i < m->model->rowCount(); ++i) {
        const QModelIndex index = m->model->index(i);
        out << index.data(Qt::DisplayRole).toString() + QStringLiteral(" | ") +
                   index.data(reportrows::subtitleRole).toString() + QStringLiteral(" | ") +
                   index.data(reportrows::trailingRole).toString() + QStringLiteral(" | ") +
                   index.data(reportrows::trailingSubRole).toString();
    }
    return out;
}

QListView *RegistersTab::entries() const
{
    return m->list;
}

QFuture<std::shared_ptr<Workbook>> RegistersTab::buildWorkbook()
{
    // Type and range are copied so that a change on the tab during the query cannot mislabel the
    // workbook. No page size or offset is passed, so the export does not depend on scrolling, and
    // payments are taken as of now and not as of m->now.
    const DateRange range = period();
    const QString type = m->type;
    const QString name = businessName();
    return futures::nextOnPool(
        salesRegister(m_db, range.from, range.to, type, m_clock.now()),
        [range, type, name](const std::vector<RegisterEntry> &entries) {
            std::vector<RegisterRow> rows;
            rows.reserve(entries.size());
            // The values fill RegisterRow by position, so a change in the order of its fields has
            // to be matched here.
            for (const RegisterEntry &e : entries)
                rows.push_back(
                    {e.date, e.reference, e.party, e.gstin, e.taxable, e.cgst, e.sgst, e.igst, e.total, e.paid});
            return std::make_shared<Workbook>(salesRegisterWorkbook(rows, name, range.from, range.to, type));
        });
}

const QString &RegistersTab::type() const
{
    // The reference follows later changes of type; copy it to keep the present one.
    return m->type;
}
