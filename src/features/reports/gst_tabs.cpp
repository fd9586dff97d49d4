/*
 * Shows a month's GST figures, or the sale and purchase registers of a period, as lists on screen
 * and as workbooks. The two monthly tabs share a base with the month stepper; their load() queries
 * the month and hands the answer to render(). The register tab loads its rows page by page as the
 * user scrolls and takes the totals from a separate query. Each load() gets a generation number
 * from startLoad(), and answers to an outdated number are dropped. Workbooks query the data afresh
 * and are put together on another thread from copied values.
 */
#include "features/reports/gst_tabs.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/export/xlsx_writer.h"
#include "core/format/format.h"
#include "core/invoice/numbering.h"
#include "core/platform/clock.h"
#include "core/theme/app_theme.h"
#include "data/database/settings_queries.h"
#include "features/common/clickable_card.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/period_bar.h"
#include "features/common/when_done.h"
#include "services/export/export_service.h"
#include "services/export/gst_workbooks.h"
#include "services/export/report_workbooks.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

using namespace gst_returns;

namespace {

// Index of the message page in `m_body`. Both messageText() methods compare against it, so it has
// to follow the order in which the pages are added.
constexpr int kMessagePage = 1;

QDate _firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

// A rate shown whole: 18, 5, 2.5 → 3, 0.25 → 0.
QString _rate(double rate)
{
    return wholeGstRateText(rate);
}

// The locale is fixed to English, so export file names do not change with the system language:
// June 2024 gives "Jun-2024".
QString _mmmYyyy(const QDate &month)
{
    return QLocale(QLocale::English).toString(month, QStringLiteral("MMM-yyyy"));
}

// A section title at the left and its note at the right.
QWidget *_section(const QString &title, const QString &note)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("gstSection"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 20, 16, 4);
    auto *left = plainLabel(QStringLiteral("sectionTitle"), row, "section");
    left->setText(title);
    auto *right = plainLabel(QStringLiteral("sectionNote"), row, "secondary");
    right->setText(note);
    layout->addWidget(left, 1);
    layout->addWidget(right);
    return row;
}

QLabel *_empty(const QString &text)
{
    auto *label = plainLabel(QStringLiteral("emptyLine"), nullptr, "secondary");
    label->setText(text);
    label->setContentsMargins(16, 4, 16, 4);
    return label;
}

// A table as tall as its rows, scrolling sideways on its own; columns from `numericFrom` on are numbers.
QTableWidget *_table(const QString &name, const QStringList &headers, const QList<QStringList> &rows, int numericFrom)
{
    auto *table = new QTableWidget(int(rows.size()), int(headers.size()));
    table->setObjectName(name);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    for (int c = 0; c < headers.size(); ++c) {
        auto *h = new QTableWidgetItem(headers[c]);
        h->setTextAlignment((c >= numericFrom ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        table->setHorizontalHeaderItem(c, h);
    }
    // Alignment goes by column index alone, so each row must hold its cells in the order of the
    // headers. With `numericFrom` at 3, columns 0 to 2 stay left-aligned and those from 3 on are
    // right-aligned.
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            auto *item = new QTableWidgetItem(rows[r][c]);
            // Cells are elided and not wrapped, so the tooltip carries the whole text.
            item->setToolTip(rows[r][c]);
            if (c >= numericFrom)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    table->resizeRowsToContents();
    // Summed after resizeRowsToContents(), since the row heights are not final before it. The
    // vertical scroll bar is off, so rows beyond this height would be cut off. With a header of
    // 24, a frame of 1 and two rows of 30 the height is 24 + 2 + 18 + 60 = 104.
    int height = table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth() + 18;
    for (int r = 0; r < table->rowCount(); ++r)
        height += table->rowHeight(r);
    table->setFixedHeight(height);
    return table;
}

// The box takes its name from `inner` at the time of the call, so the object name has to be set
// first: "b2bTable" gives "b2bTableBox". The layout makes the box the parent of `inner`, which is
// then deleted with it.
QWidget *_padded(QWidget *inner)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->addWidget(inner);
    box->setObjectName(inner->objectName() + QStringLiteral("Box"));
    return box;
}

// A card of label-value rows.
QFrame *_valueCard(const QList<std::tuple<QString, QString, bool>> &rows, const char *tint)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("valueCard"));
    card->setProperty("card", true);
    // `tint` is the name of one more property to switch on, such as "success"; null leaves the
    // plain card.
    if (tint)
        card->setProperty(tint, true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(4);
    for (const auto &[label, value, bold] : rows) {
        // A label of "---" asks for a dividing line, and the other two fields are ignored. It adds
        // no valueLabel or valueText, so _cardLines() can still pair labels and values by index.
        if (label == QStringLiteral("---")) {
            auto *line = new QFrame(card);
            line->setFrameShape(QFrame::HLine);
            line->setForegroundRole(QPalette::Mid);
            layout->addWidget(line);
            continue;
        }
        auto *row = new QHBoxLayout;
        auto *l = plainLabel(QStringLiteral("valueLabel"), card);
        l->setText(label);
        auto *v = plainLabel(QStringLiteral("valueText"), card);
        v->setText(value);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
            v->setFont(f);
        }
        row->addWidget(l, 1);
        row->addWidget(v);
        layout->addLayout(row);
    }
    return card;
}

// Reads a card back as text by pairing the n-th label with the n-th value, which holds because
// _valueCard() makes one of each per row, in row order. "Taxable" with "500" gives "Taxable |
// 500", and a row with an empty value gives the label alone. The search goes through all
// descendants, so a box around the card can be passed as well; null gives no lines.
QStringList _cardLines(const QWidget *card)
{
    QStringList out;
    if (!card)
        return out;
    const auto labels = card->findChildren<QLabel *>(QStringLiteral("valueLabel"));
    const auto values = card->findChildren<QLabel *>(QStringLiteral("valueText"));
    for (int i = 0; i < labels.size() && i < values.size(); ++i)
        out << (values[i]->text().isEmpty() ? labels[i]->text() : labels[i]->text() + QStringLiteral(" | ") + values[i]->text());
    return out;
}

} // namespace

QString monthTitle(const QDate &month)
{
    return QLocale(QLocale::English).toString(month, QStringLiteral("MMMM yyyy"));
}

// The month is kept as its first day, whatever day is passed in. The tabs use month() directly as
// the start of their query range, so a later day would leave out the beginning of the month.
MonthStepper::MonthStepper(const QDate &month, QWidget *parent) : QWidget(parent), m_month(_firstOfMonth(month))
{
    setObjectName(QStringLiteral("monthStepper"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    auto *previous = new QToolButton(this);
    previous->setObjectName(QStringLiteral("previousMonthButton"));
    previous->setToolTip(QStringLiteral("Previous month"));
    setGlyphIcon(previous, Glyph::back, 20, QPalette::Text);
    auto *next = new QToolButton(this);
    next->setObjectName(QStringLiteral("nextMonthButton"));
    next->setToolTip(QStringLiteral("Next month"));
    setGlyphIcon(next, Glyph::chevronRight, 20, QPalette::Text);
    m_title = plainLabel(QStringLiteral("monthTitle"), this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_title->setAlignment(Qt::AlignCenter);
    row->addWidget(previous);
    row->addWidget(m_title, 1);
    row->addWidget(next);
    connect(previous, &QToolButton::clicked, this, [this] { step(-1); });
    connect(next, &QToolButton::clicked, this, [this] { step(1); });
    setMonth(m_month);
}

// Updates the month and the title without emitting monthChanged(), so a caller that wants the data
// reloaded has to see to that itself; step() is the path that notifies.
void MonthStepper::setMonth(const QDate &month)
{
    m_month = _firstOfMonth(month);
    m_title->setText(monthTitle(m_month));
}

// Adds to the end of the row, to the right of the next-month button.
void MonthStepper::addTrailing(QWidget *widget)
{
    widget->setParent(this);
    layout()->addWidget(widget);
}

// addMonths() carries over the year, so -1 from January 2025 gives 1 December 2024. The signal
// goes out last, because the tab's load() reads the new month back from the stepper.
void MonthStepper::step(int months)
{
    setMonth(m_month.addMonths(months));
    emit monthChanged(m_month);
}

// --- Gstr1Tab ---

MonthlyGstTab::MonthlyGstTab(const QString &objectName, CompanyContext &context, PeriodDialogs &dialogs,
                             Actions actions, QWidget *parent)
    : StatementTab(context, dialogs, std::move(actions), parent)
{
    // Does not load by itself: a virtual call made here would not reach the derived load(), so
    // Gstr1Tab and InputCreditTab call it in their own constructors. The lambdas below may use
    // load() and buildWorkbook(), as they run after construction, on a click or a step.
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stepper = new MonthStepper(context.clock().now().date(), this);
    connect(m_stepper, &MonthStepper::monthChanged, this, [this] { load(); });
    // There may be no button, which is why load() checks `m_export` before it sets the month's
    // file title.
    if (ExportButton *button = makeExportButton([this] { return buildWorkbook(); }, QString()))
        m_stepper->addTrailing(button);
    layout->addWidget(m_stepper);
    layout->addWidget(m_body, 1);
    // Keeps `m_settings` up to date; Gstr1Tab reads the GSTIN for its workbook from there.
    m_settingsWatch = watchSettings(m_db, this, [this](const SettingsMap &settings) { m_settings = settings; });
}

// Empty while the list is showing, even if the label still holds the text of an earlier empty
// month.
QString MonthlyGstTab::messageText() const
{
    return m_body->currentIndex() == kMessagePage ? m_message->text() : QString();
}

// The stretch takes up the spare height, so a short list stays at the top and its lines are not
// spread over the page. It has to be the last thing added.
void MonthlyGstTab::endList()
{
    auto *gap = new QWidget;
    gap->setFixedHeight(32);
    addLine(gap);
    m_list->addStretch(1);
}

Gstr1Tab::Gstr1Tab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent)
    : MonthlyGstTab(QStringLiteral("gstr1Tab"), context, dialogs, std::move(actions), parent)
{
    load();
}

void Gstr1Tab::load()
{
    const quint64 generation = startLoad();
    // Dropped at once, so the previous month's report cannot be read while the new one is on its
    // way.
    m_report.reset();
    const QDate month = stepper()->month();
    if (m_export)
        m_export->setFileTitle(QStringLiteral("GSTR1-") + _mmmYyyy(month), QStringLiteral("GSTR-1 ") + monthTitle(month));
    // The range is half-open: June runs from 1 June 00:00 to 1 July 00:00, so the last day counts
    // in full.
    onResult(gstr1(m_db, month.startOfDay(), month.addMonths(1).startOfDay()), this,
             [this, generation](const Gstr1Report &r) {
                 // Stepping quickly from June to July leaves two queries under way. If June's
                 // answer comes last, its number is outdated and it is dropped, so it cannot
                 // replace July's list.
                 if (!isCurrent(generation))
                     return;
                 m_report = r;
                 render(r);
                 finishLoad();
             });
}

void Gstr1Tab::render(const Gstr1Report &r)
{
    // Both conditions are needed: a month whose taxable value adds up to 0 may still have HSN rows
    // to show. The return skips the list but not the finishLoad() in load(), which runs after
    // render() either way.
    if (r.totalTaxable() == 0 && r.hsn.empty()) {
        m_message->setText(QStringLiteral("No sales in this month"));
        m_body->setCurrentIndex(kMessagePage);
        return;
    }
    resetList();
    addLine(_padded(_valueCard({{QStringLiteral("Invoices"), QString::number(r.invoiceCount()), false},
                                {QStringLiteral("Total taxable value"), inr(r.totalTaxable()), false},
                                {QStringLiteral("Total tax"), inr(r.totalTax()), true}},
                               nullptr)));
    // `withGstin` adds a third cell, so the headers and the first numeric column passed to
    // _table() have to change with it: 3 with the GSTIN, 2 without. The tax cell is the sum of
    // CGST, SGST and IGST.
    const auto invoiceRows = [](const std::vector<GstInvoiceRow> &rows, bool withGstin) {
        QList<QStringList> out;
        for (const GstInvoiceRow &row : rows) {
            QStringList cells{row.invoiceNo, row.partyName};
            if (withGstin)
                cells << row.gstin.value_or(QString());
            cells << _rate(row.rate) << inr(row.taxable) << inr(row.cgst + row.sgst + row.igst);
            out << cells;
        }
        return out;
    };
    // A voucher can appear in several rows, so the section note counts distinct ids and not rows.
    // Rows for voucher 7 at 5% and at 18% and for voucher 9 at 18% make three table rows but "2
    // invoices".
    std::set<int64_t> b2bVouchers;
    for (const GstInvoiceRow &row : r.b2b)
        b2bVouchers.insert(row.voucherId);
    addLine(_section(QStringLiteral("B2B \u2014 registered buyers"), QString::number(b2bVouchers.size()) + QStringLiteral(" invoices")));
    if (r.b2b.empty())
        addLine(_empty(QStringLiteral("No sales to GSTIN-registered customers")));
    else
        addLine(_padded(_table(QStringLiteral("b2bTable"),
                               {QStringLiteral("Invoice"), QStringLiteral("Party"), QStringLiteral("GSTIN"), QStringLiteral("Rate"),
                                QStringLiteral("Taxable"), QStringLiteral("Tax")},
                               invoiceRows(r.b2b, true), 3)));
    // The limit of the month shown (the limit changed on 1 August 2024).
    addLine(_section(QStringLiteral("B2CL \u2014 large inter-state, unregistered"),
                     QStringLiteral("Invoices over ") + inr(b2clLimit(r.month.date()))));
    if (r.b2cl.empty())
        addLine(_empty(QStringLiteral("None")));
    else
        addLine(_padded(_table(QStringLiteral("b2clTable"),
                               {QStringLiteral("Invoice"), QStringLiteral("Party"), QStringLiteral("Rate"),
                                QStringLiteral("Taxable"), QStringLiteral("Tax")},
                               invoiceRows(r.b2cl, false), 2)));
    addLine(_section(QStringLiteral("B2CS \u2014 other retail"), QStringLiteral("Summarised")));
    if (r.b2cs.empty()) {
        addLine(_empty(QStringLiteral("None")));
    } else {
        QList<QStringList> rows;
        for (const GstB2csRow &row : r.b2cs)
            rows << QStringList{row.placeOfSupply, row.type, _rate(row.rate), inr(row.taxable), inr(row.cgst + row.sgst + row.igst)};
        addLine(_padded(_table(QStringLiteral("b2csTable"),
                               {QStringLiteral("Place of supply"), QStringLiteral("Type"), QStringLiteral("Rate"),
                                QStringLiteral("Taxable"), QStringLiteral("Tax")},
                               rows, 2)));
    }
    addLine(_section(QStringLiteral("HSN summary"), QString::number(r.hsn.size()) + QStringLiteral(" rows")));
    // One blank code is enough for the warning, and the card appears once however many rows lack
    // one. Those rows stay in the table below with a dash in the HSN column.
    const bool missingHsn = std::any_of(r.hsn.begin(), r.hsn.end(), [](const GstHsnRow &h) { return h.hsn.isEmpty(); });
    if (missingHsn) {
        auto *card = new StatusCard;
        card->setObjectName(QStringLiteral("missingHsnCard"));
        card->setStatus(StatusCard::Tone::caution, QStringLiteral("Some items have no HSN/SAC code"),
                        QStringLiteral("The portal rejects a blank HSN. Add the code on those items before filing."));
        addLine(_padded(card));
    }
    QList<QStringList> hsnRows;
    for (const GstHsnRow &h : r.hsn)
        hsnRows << QStringList{h.hsn.isEmpty() ? QStringLiteral("\u2014") : h.hsn, h.uqc, qty(h.quantity), _rate(h.rate),
                               inr(h.taxable), inr(h.cgst + h.sgst + h.igst)};
    addLine(_padded(_table(QStringLiteral("hsnTable"),
                           {QStringLiteral("HSN"), QStringLiteral("UQC"), QStringLiteral("Qty"), QStringLiteral("Rate"),
                            QStringLiteral("Taxable"), QStringLiteral("Tax")},
                           hsnRows, 2)));
    addLine(_section(QStringLiteral("Document series"), QString()));
    for (const GstDocRow &d : r.docs) {
        auto *card = _valueCard({{d.fromNo + QStringLiteral(" to ") + d.toNo, QString::number(d.totalNumber), true},
                                 {QStringLiteral("Invoices for outward supply"), QString(), false},
                                 {QStringLiteral("Cancelled"), QString::number(d.cancelled), false}},
                                nullptr);
        // Replaces the name and switches off the "card" property that _valueCard() set, so a
        // series is not drawn as a card of its own. Both are done before _padded(), which derives
        // the box's name from this one.
        card->setObjectName(QStringLiteral("documentSeries"));
        card->setProperty("card", false);
        addLine(_padded(card));
    }
    endList();
}

// Runs its own query for the month in the stepper, so the export does not depend on `m_report`
// having arrived. Name and GSTIN are read here and captured by value, because the continuation
// runs on a pool thread and must not touch the tab. If the query fails, the continuation is
// skipped and the returned future carries the exception.
QFuture<std::shared_ptr<Workbook>> Gstr1Tab::buildWorkbook()
{
    const QDate month = stepper()->month();
    const QString name = businessName();
    const QString gstin = m_settings.value(QStringLiteral("gstin"));
    return gstr1(m_db, month.startOfDay(), month.addMonths(1).startOfDay())
        .then(QtFuture::Launch::Async, [name, gstin](const Gstr1Report &r) {
            return std::make_shared<Workbook>(gstr1Workbook(r, name, gstin));
        });
}

// --- InputCreditTab ---

InputCreditTab::InputCreditTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions, QWidget *parent)
    : MonthlyGstTab(QStringLiteral("inputCreditTab"), context, dialogs, std::move(actions), parent)
{
    load();
}

// Works like Gstr1Tab::load(), except that no report is kept: the answer goes straight into the
// list, and an outdated one is dropped before it can draw.
void InputCreditTab::load()
{
    const quint64 generation = startLoad();
    const QDate month = stepper()->month();
    if (m_export)
        m_export->setFileTitle(QStringLiteral("Input-Credit-") + _mmmYyyy(month),
                               QStringLiteral("Input tax credit ") + monthTitle(month));
    onResult(inputCreditRegister(m_db, month.startOfDay(), month.addMonths(1).startOfDay()), this,
             [this, generation](const InputCreditReport &r) {
                 if (!isCurrent(generation))
                     return;
                 render(r);
                 finishLoad();
             });
}

void InputCreditTab::render(const InputCreditReport &r)
{
    // Only a month without rows shows the message, so bills whose credit adds up to 0 are still
    // listed.
    if (r.rows.empty()) {
        m_message->setText(QStringLiteral("No purchases or GST expenses this month"));
        m_body->setCurrentIndex(kMessagePage);
        return;
    }
    resetList();
    addLine(_padded(_valueCard({{QStringLiteral("Taxable value"), inr(r.taxable()), false},
                                {QStringLiteral("CGST"), inr(r.cgst()), false},
                                {QStringLiteral("SGST"), inr(r.sgst()), false},
                                {QStringLiteral("IGST"), inr(r.igst()), false},
                                {QStringLiteral("---"), QString(), false},
                                {QStringLiteral("Credit available"), inr(r.totalCredit()), true}},
                               "success")));
    if (r.atRisk() > 0) {
        auto *card = new StatusCard;
        card->setObjectName(QStringLiteral("atRiskCard"));
        card->setStatus(StatusCard::Tone::negative, inr(r.atRisk()) + QStringLiteral(" cannot be claimed yet"),
                        QStringLiteral("Those bills have no supplier GSTIN. Add it to the party and the credit becomes claimable."));
        addLine(_padded(card));
    }
    addLine(_section(QStringLiteral("By rate"), QString()));
    // Sorted by rate, lowest first, whatever order byRate() returns: 18, 5, 12 becomes 5, 12, 18.
    // Each entry's four sums are printed in index order, which has to match the headers: taxable,
    // CGST, SGST, IGST.
    auto rates = r.byRate();
    std::stable_sort(rates.begin(), rates.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QStringList> rateRows;
    for (const auto &[rate, sums] : rates)
        rateRows << QStringList{_rate(rate) + QLatin1Char('%'), inr(sums[0]), inr(sums[1]), inr(sums[2]), inr(sums[3])};
    addLine(_padded(_table(QStringLiteral("byRateTable"),
                           {QStringLiteral("Rate"), QStringLiteral("Taxable"), QStringLiteral("CGST"), QStringLiteral("SGST"),
                            QStringLiteral("IGST")},
                           rateRows, 1)));
    addLine(_section(QStringLiteral("Bills"), QString()));
    const ColorScheme &scheme = currentColorScheme();
    for (const InputCreditRow &row : r.rows) {
        auto *entry = new QFrame;
        entry->setObjectName(QStringLiteral("billEntry"));
        auto *layout = new QHBoxLayout(entry);
        layout->setContentsMargins(16, 6, 16, 6);
        // A missing GSTIN and an empty one count the same. The flag decides the icon, its colour,
        // its object name and the last line of the subtitle, and it guards the dereference of
        // `row.gstin` there.
        const bool known = row.gstin && !row.gstin->isEmpty();
        auto *icon = makeGlyphLabel(known ? Glyph::checkCircle : Glyph::warning, known ? scheme.success : QColor(0xEF, 0x6C, 0x00),
                                    20, entry);
        icon->setObjectName(known ? QStringLiteral("gstinKnownIcon") : QStringLiteral("gstinMissingIcon"));
        layout->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        auto *title = plainLabel(QStringLiteral("billParty"), entry);
        title->setText(row.party);
        auto *sub = plainLabel(QStringLiteral("billSubtitle"), entry, "secondary");
        sub->setText(row.reference + QStringLiteral(" \u00b7 ") + dmy(row.date) + QStringLiteral(" \u00b7 ") + _rate(row.rate) +
                     QStringLiteral("%\n") + (known ? *row.gstin : QStringLiteral("No GSTIN on file")));
        texts->addWidget(title);
        texts->addWidget(sub);
        layout->addLayout(texts, 1);
        auto *amounts = new QVBoxLayout;
        auto *tax = plainLabel(QStringLiteral("billTax"), entry);
        // The upper figure is the bill's tax, the three parts added up; the bill's total stands
        // below it in the secondary style.
        tax->setText(inr(row.cgst + row.sgst + row.igst));
        QFont semi = tax->font();
        semi.setWeight(QFont::DemiBold);
        tax->setFont(semi);
        tax->setAlignment(Qt::AlignRight);
        auto *total = plainLabel(QStringLiteral("billTotal"), entry, "secondary");
        total->setText(inr(row.total));
        total->setAlignment(Qt::AlignRight);
        amounts->addWidget(tax);
        amounts->addWidget(total);
        layout->addLayout(amounts);
        addLine(entry);
    }
    endList();
}

// Month and name are copied before the query starts, so stepping to another month during the
// export does not change what is written.
QFuture<std::shared_ptr<Workbook>> InputCreditTab::buildWorkbook()
{
    const QDate month = stepper()->month();
    const QString name = businessName();
    return inputCreditRegister(m_db, month.startOfDay(), month.addMonths(1).startOfDay())
        .then(QtFuture::Launch::Async,
              [name](const InputCreditReport &r) { return std::make_shared<Workbook>(inputCreditWorkbook(r, name)); });
}

// --- RegistersTab ---

struct RegistersTab::Parts
{
    // One of the four type keys listed in the constructor. It is passed to the queries as it
    // stands and compared with each button's "registerType" property.
    QString type = QStringLiteral("sale");
    DateRange range;
    PeriodBar *bar{};
    std::vector<QPushButton *> segments{};
    // `summary` and `entries` are null from the start of a load until its first page brings rows,
    // and stay null for an empty period. Both belong to the widgets in the list, not to Parts.
    QWidget *summary{};
    QVBoxLayout *entries{};
    // Rows shown so far, which is also the offset of the next page.
    int loadedRows = 0;
    // True when the last page came back full, so another may follow.
    bool more = false;
    // Set while a page is under way, the first one included, so that scrolling cannot ask for the
    // same offset twice.
    bool fetching = false;
    // The load that the rows belong to. fetchMore() reuses it, as a further page continues that
    // load and must not start a new one.
    quint64 generation = 0;
    std::function<void(int64_t)> openVoucher;
};

RegistersTab::RegistersTab(CompanyContext &context, PeriodDialogs &dialogs, Actions actions,
                           std::function<void(int64_t)> openVoucher, QWidget *parent)
    : StatementTab(context, dialogs, std::move(actions), parent),
      m(new Parts{.range = financialYearOf(context.clock().now().date()), .openVoucher = std::move(openVoucher)})
{
    setObjectName(QStringLiteral("registersTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *segments = new QHBoxLayout;
    segments->setContentsMargins(12, 6, 12, 6);
    segments->setSpacing(0);
    const std::pair<const char *, const char *> types[] = {
        {"Sales", "sale"}, {"Purchases", "purchase"}, {"Sales Return", "sales_return"}, {"Purchase Return", "purchase_return"}};
    for (const auto &[label, type] : types) {
        auto *b = new QPushButton(QString::fromLatin1(label), this);
        b->setObjectName(QStringLiteral("registerType_") + QString::fromLatin1(type));
        b->setCheckable(true);
        b->setProperty("registerType", QString::fromLatin1(type));
        connect(b, &QPushButton::clicked, this, [this, t = QString::fromLatin1(type)] { setType(t); });
        segments->addWidget(b);
        m->segments.push_back(b);
    }
    segments->addStretch(1);
    layout->addLayout(segments);
    m->bar = new PeriodBar(m->range, m_clock, dialogs, this);
    connect(m->bar, &PeriodBar::periodChanged, this, &RegistersTab::setPeriod);
    if (ExportButton *button = makeExportButton([this] { return buildWorkbook(); }, QString()))
        m->bar->addTrailing(button);
    layout->addWidget(m->bar);
    layout->addWidget(m_body, 1);
    // Asks for the next page shortly before the end: with a maximum of 1000, from a value of 960
    // on. The signal comes many times during one scroll, and fetchMore() turns away the calls it
    // does not need.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= m_scroll->verticalScrollBar()->maximum() - 40)
            fetchMore();
    });
    m_settingsWatch = watchSettings(m_db, this, [this](const SettingsMap &settings) { m_settings = settings; });
    // Comes last because it marks the segment buttons and starts the first load, which needs the
    // widgets set up above.
    setType(m->type);
}

// Parts must still exist while the child widgets go, and members are destroyed only after this
// body has run.
RegistersTab::~RegistersTab()
{
    deleteChildrenFirst(this);
}

QString RegistersTab::typeLabel() const
{
    return VoucherTypeDefaults::titleFor(m->type);
}

void RegistersTab::setType(const QString &type)
{
    m->type = type;
    // A click flips a checkable button before this runs, and the buttons are in no exclusive
    // group. Setting the state of all four leaves just the chosen one checked, even when it was
    // clicked a second time.
    for (QPushButton *b : m->segments) {
        const bool on = b->property("registerType").toString() == type;
        b->setChecked(on);
        b->setProperty("filled", on);
        // Qt does not restyle a widget when a dynamic property changes; unpolish and polish make
        // the style read "filled" again.
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
    load();
}

// Called by the period bar and open to other callers, so the bar is told the period as well and
// keeps showing what is loaded.
void RegistersTab::setPeriod(const DateRange &period)
{
    m->range = period;
    m->bar->setPeriod(period);
    load();
}

QString RegistersTab::messageText() const
{
    return m_body->currentIndex() == kMessagePage ? m_message->text() : QString();
}

// Starts the list over for the current type and period. The paging fields are reset before the
// query goes out, so a scroll in the meantime finds nothing to fetch, and the file title is set to
// match the type.
void RegistersTab::load()
{
    const quint64 generation = startLoad();
    m->generation = generation;
    // Spaces in the label become hyphens in the file title, so a label "Some Type" gives
    // "Some-Type-Register".
    if (m_export)
        m_export->setFileTitle(QString(typeLabel()).replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral("-Register"),
                               typeLabel() + QStringLiteral(" register"));
    m->loadedRows = 0;
    m->more = false;
    m->fetching = true;
    // The widgets behind these two go when the list is rebuilt, so the pointers are cleared
    // beforehand; summaryLines(), entryLines() and fetchMore() take null as nothing loaded.
    m->summary = nullptr;
    m->entries = nullptr;
    // The first page first, so rows show at once; the totals follow from one aggregate query.
    onResult(
        salesRegister(m_db, m->range.from, m->range.to, m->type, kPageSize, 0), this,
        [this, generation](const std::vector<RegisterEntry> &entries) {
            if (!isCurrent(generation))
                return;
            m->fetching = false;
            // `more` is still false here, so an empty period ends the paging as well.
            if (entries.empty()) {
                m_message->setText(QStringLiteral("No ") + typeLabel().toLower() + QStringLiteral("s in this period"));
                m_body->setCurrentIndex(kMessagePage);
                finishLoad();
                return;
            }
            resetList();
            // The box goes into the list empty, above the entries, so the totals appear at the top
            // when their query answers later.
            m->summary = new QWidget;
            m->summary->setObjectName(QStringLiteral("registerSummaryBox"));
            new QVBoxLayout(m->summary);
            m->summary->layout()->setContentsMargins(0, 0, 0, 0);
            addLine(m->summary);
            auto *list = new QWidget;
            list->setObjectName(QStringLiteral("registerEntries"));
            // Entries get a layout of their own, so later pages are appended there while the
            // stretch stays at the end of the outer list.
            m->entries = new QVBoxLayout(list);
            m->entries->setContentsMargins(0, 0, 0, 0);
            m->entries->setSpacing(0);
            addLine(list);
            m_list->addStretch(1);
            addEntries(entries);
            finishLoad();
            onResult(registerSummary(m_db, m->range.from, m->range.to, m->type), this,
                     [this, generation](const RegisterSummary &s) {
                         // The totals come from a second query, so type or period may have changed
                         // in between; without this check they could be put above the rows of
                         // another register.
                         if (!isCurrent(generation) || !m->summary)
                             return;
                         const bool sale = m->type == QLatin1String("sale") || m->type == QLatin1String("sales_return");
                         m->summary->layout()->addWidget(_padded(
                             _valueCard({{QString::number(s.count) + QStringLiteral(" bills"), QString(), false},
                                         {QStringLiteral("Taxable"), inr(s.taxable), false},
                                         {QStringLiteral("Tax"), inr(s.tax), false},
                                         {QStringLiteral("Total"), inr(s.total), true},
                                         {sale ? QStringLiteral("Still to collect") : QStringLiteral("Still to pay"),
                                          inr(s.unpaid), false}},
                                        nullptr)));
                     });
        });
}

// Does nothing unless the last page was full, no page is under way and the list exists. The next
// page starts at `loadedRows`: kPageSize after one full page, twice that after two. The request
// keeps the generation of the load it continues, so changing type or period voids it.
void RegistersTab::fetchMore()
{
    if (!m->more || m->fetching || !m->entries)
        return;
    m->fetching = true;
    const quint64 generation = m->generation;
    onResult(salesRegister(m_db, m->range.from, m->range.to, m->type, kPageSize, m->loadedRows), this,
             [this, generation](const std::vector<RegisterEntry> &entries) {
                 if (!isCurrent(generation))
                     return;
                 m->fetching = false;
                 addEntries(entries);
             });
}

// Appends a page to the list and updates the paging state; the first page and the later ones both
// come through here.
void RegistersTab::addEntries(const std::vector<RegisterEntry> &entries)
{
    m->loadedRows += int(entries.size());
    // A short page is the last one. If the number of rows is an exact multiple of kPageSize, one
    // more query follows, returns nothing and sets this to false.
    m->more = int(entries.size()) == kPageSize;
    for (const RegisterEntry &e : entries) {
        // The card keeps its own copies of the callback and the id, because `entries` is gone by
        // the time it is clicked. An unset callback makes the click do nothing.
        auto *entry = new ClickableCard([open = m->openVoucher, id = e.id] {
            if (open)
                open(id);
        });
        entry->setObjectName(QStringLiteral("registerEntry"));
        entry->setToolTip(QStringLiteral("Open the document"));
        auto *layout = new QHBoxLayout(entry);
        layout->setContentsMargins(16, 6, 16, 6);
        auto *texts = new QVBoxLayout;
        auto *title = plainLabel(QStringLiteral("entryParty"), entry);
        title->setText(e.party);
        auto *sub = plainLabel(QStringLiteral("entrySubtitle"), entry, "secondary");
        sub->setText(e.reference + QStringLiteral(" \u00b7 ") + dmy(e.date) +
                     (e.gstin ? QStringLiteral(" \u00b7 ") + *e.gstin : QString()));
        texts->addWidget(title);
        texts->addWidget(sub);
        layout->addLayout(texts, 1);
        auto *amounts = new QVBoxLayout;
        auto *total = plainLabel(QStringLiteral("entryTotal"), entry);
        total->setText(inr(e.total));
        QFont semi = total->font();
        semi.setWeight(QFont::DemiBold);
        total->setFont(semi);
        total->setAlignment(Qt::AlignRight);
        amounts->addWidget(total);
        const double due = e.total - e.paid;
        // The margin keeps rounding remainders from showing as debt: 1000 with 999.996 paid leaves
        // 0.004 and no label, while 1000 with 250 paid shows 750 due. An overpaid entry is
        // negative and gets no label either.
        if (due > 0.005) {
            auto *dueLabel = plainLabel(QStringLiteral("entryDue"), entry, "warning");
            dueLabel->setText(inr(due) + QStringLiteral(" due"));
            dueLabel->setAlignment(Qt::AlignRight);
            amounts->addWidget(dueLabel);
        }
        layout->addLayout(amounts);
        m->entries->addWidget(entry);
    }
}

// Empty until the totals have arrived, as the box holds no labels before that.
QStringList RegistersTab::summaryLines() const
{
    return _cardLines(m->summary);
}

// One line for each entry loaded so far, not for the whole period. Party, subtitle and total are
// read without a check because addEntries() makes them for each card; the due label is optional,
// so a settled entry ends in " | " with nothing after it.
QStringList RegistersTab::entryLines() const
{
    QStringList out;
    if (!m->entries)
        return out;
    for (int i = 0; i < m->entries->count(); ++i) {
        QWidget *w = m->entries->itemAt(i)->widget();
        if (!w)
            continue;
        const auto *due = w->findChild<QLabel *>(QStringLiteral("entryDue"));
        out << w->findChild<QLabel *>(QStringLiteral("entryParty"))->text() + QStringLiteral(" | ") +
                   w->findChild<QLabel *>(QStringLiteral("entrySubtitle"))->text() + QStringLiteral(" | ") +
                   w->findChild<QLabel *>(QStringLiteral("entryTotal"))->text() + QStringLiteral(" | ") +
                   (due ? due->text() : QString());
    }
    return out;
}

// Queries without a page size or offset, so the export does not depend on how far the list has
// been scrolled. Range, type and name are copied first, as the continuation runs on a pool thread.
QFuture<std::shared_ptr<Workbook>> RegistersTab::buildWorkbook()
{
    const DateRange range = m->range;
    const QString type = m->type;
    const QString name = businessName();
    return salesRegister(m_db, range.from, range.to, type)
        .then(QtFuture::Launch::Async, [range, type, name](const std::vector<RegisterEntry> &entries) {
            std::vector<RegisterRow> rows;
            rows.reserve(entries.size());
            // The fields are filled by position, and the last six are all amounts, so a changed
            // order would still compile and put figures in the wrong columns.
            for (const RegisterEntry &e : entries)
                rows.push_back({e.date, e.reference, e.party, e.gstin, e.taxable, e.cgst, e.sgst, e.igst, e.total, e.paid});
            return std::make_shared<Workbook>(salesRegisterWorkbook(rows, name, range.from, range.to, type));
        });
}

// These accessors stand here because Parts is defined only in this file.
const QString &RegistersTab::type() const { return m->type; }
const DateRange &RegistersTab::period() const { return m->range; }
PeriodBar *RegistersTab::periodBar() const { return m->bar; }
