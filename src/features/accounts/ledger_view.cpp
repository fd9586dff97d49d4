/*
 * Reads one period of a ledger page by page and shows it as a header and a list, with the screen
 * frame around it. LedgerView::load() starts a reading, fetch() asks for one page after another,
 * showFirst() puts up the first and finish() announces the complete period. Each reading has a
 * generation number, so answers for a period left behind are dropped. LedgerScreenBase holds the
 * title bar and the period; its view exists only after start(), which must come before calls that
 * go through it. Printing waits for the complete ledger, while the Excel export reads the period
 * by itself.
 */
#include "features/accounts/ledger_view.h"

#include "core/export/ledger_display_options.h"
#include "core/format/format.h"
#include "data/database/settings_queries.h"
#include "features/accounts/ledger_screen.h"
#include "features/common/error_text.h"
#include "features/common/labels.h"
#include "features/common/icons.h"
#include "features/common/period_bar.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"
#include "features/reports/ledger_display_settings_sheet.h"
#include "services/export/report_workbooks.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

LedgerView::LedgerView(AppDatabase &db, Setup setup, QWidget *parent)
    : QWidget(parent), m_db(db), m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("ledgerView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header: the name and the period on the left, the closing balance on the right.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("ledgerHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    auto *left = new QVBoxLayout;
    m_name = plainLabel(m_setup.nameObjectName, header, "title");
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    m_periodLabel = plainLabel(QStringLiteral("periodLabel"), header, "secondary");
    left->addWidget(m_name);
    left->addWidget(m_periodLabel);
    // `m_group` is created only here, so showFirst() and applyOptions() test it before use.
    if (m_setup.showsGroup) {
        m_group = plainLabel(QStringLiteral("groupLabel"), header, "secondary");
        left->addWidget(m_group);
    }
    row->addLayout(left, 1);
    auto *rightCol = new QVBoxLayout;
    m_closing = plainLabel(QStringLiteral("closingBalance"), header);
    QFont big = m_closing->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    m_closing->setFont(big);
    m_closing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_side = plainLabel(QStringLiteral("closingSide"), header, "secondary");
    m_side->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rightCol->addWidget(m_closing);
    rightCol->addWidget(m_side);
    row->addLayout(rightCol);
    layout->addWidget(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);

    m_body = new QStackedWidget(this);
    // Has to be the first page added: load() brings it up by index 0, while the other pages are
    // chosen by widget.
    m_body->addWidget(makeLoadingPage(m_body));
    m_empty = plainLabel(QStringLiteral("emptyText"), m_body, "secondary");
    m_empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_empty);
    m_loadError = plainLabel(QStringLiteral("loadErrorText"), m_body, "error");
    m_loadError->setAlignment(Qt::AlignCenter);
    m_loadError->setWordWrap(true);
    m_body->addWidget(m_loadError);
    m_model = new LedgerRowsModel(this);
    if (m_setup.openingHint)
        m_model->setOpeningHint(*m_setup.openingHint);
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("ledgerList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new LedgerRowDelegate(m_list));
    // Spares the list measuring every row of a long ledger; it is right only while the delegate
    // gives all rows the same height.
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);
    connect(m_list, &QListView::activated, this, &LedgerView::activated);
    connect(m_list, &QListView::clicked, this, &LedgerView::activated);
    // Lets setFocus() on the view, as start() calls it, land on the list, so the keyboard works on
    // the rows at once.
    setFocusProxy(m_list);

    // The switches reshape the rows already loaded; the ledger itself does not change with them.
    m_settingsWatch = watchSettings(m_db, this, [this](const SettingsMap &settings) {
        m_settings = settings;
        // Settings that arrive before the first page are only kept, and showFirst() picks them up
        // from m_settings.
        if (m_model->rowCount() > 0 || m_loaded)
            applyOptions();
    });
}

void LedgerView::load(const DateRange &period)
{
    // Marks the answers still under way as outdated. If reading 1 is running when the period
    // changes, this becomes 2, and a late page carrying 1 is neither shown nor followed by a
    // request for the next.
    const quint64 generation = ++m_generation;
    m_period = period;
    m_loaded = false;
    m_body->setCurrentIndex(0);
    // `period.to` is the first moment after the period, so the label goes back one day: an end at
    // the start of 1 May reads as 30 April.
    m_periodLabel->setText(dmy(period.from) + QStringLiteral(" \u2014 ") + dmy(period.to.date().addDays(-1)));
    fetch(generation, std::nullopt);
}

// Reads one page: without a cursor the first, kFirstRows long, and after that pages of kPageRows
// from where the last one ended. The continuations have this view as their context, so they run on
// its thread and not after it is destroyed.
void LedgerView::fetch(quint64 generation, std::optional<LedgerCursor> after)
{
    const bool first = !after;
    m_setup.page(m_period, after, first ? kFirstRows : kPageRows)
        .then(this,
              [this, generation, first](AccountLedger page) {
                  if (generation != m_generation)
                      return;
                  // Both are copied out now because the page itself is moved away just below.
                  const bool complete = page.complete;
                  const std::optional<LedgerCursor> next = page.next;
                  if (first)
                      showFirst(std::move(page));
                  else
                      m_model->appendPage(std::move(page));
                  if (complete)
                      finish();
                  else if (next)
                      fetch(generation, next);
              })
        .onFailed(this, [this, generation](const std::exception &error) {
            if (generation != m_generation)
                return;
            // A failure on a later page also replaces the rows already on screen. `m_loaded` stays
            // false, so printing remains off.
            m_loadError->setText(errorText(FailedAction::load, error));
            m_body->setCurrentWidget(m_loadError);
        });
}

// The header texts are taken from the ledger before it is moved into the model, and the group's
// text is set before applyOptions(), which hides the label when it is empty.
void LedgerView::showFirst(AccountLedger ledger)
{
    if (m_setup.name)
        m_name->setText(m_setup.name(ledger));
    if (m_group)
        m_group->setText(ledger.account && ledger.account->groupName ? *ledger.account->groupName : QString());
    showClosing(ledger);
    if (ledger.rows.empty()) {
        m_empty->setText(QStringLiteral("No entries in this period.\nOpening balance ") +
                         inr(std::abs(ledger.openingBalance)) + QLatin1Char('.'));
        m_body->setCurrentWidget(m_empty);
    } else {
        m_body->setCurrentWidget(m_list);
    }
    m_model->setLedger(std::move(ledger), LedgerDisplayOptions::fromSettings(m_settings));
    applyOptions();
}

void LedgerView::showClosing(const AccountLedger &ledger)
{
    // A first page that stops early comes with the period's closing balance from the day totals where the
    // ledger has it (an account's); otherwise the closing balance is known once the last page is in.
    const std::optional<double> closing =
        ledger.complete ? std::optional<double>(ledger.closingBalance) : ledger.periodClosingBalance;
    // Only the size is written, so -1500 appears as 1500 and the text below it tells the side. The
    // ellipsis stands for a balance not yet known.
    m_closing->setText(closing ? inr(std::abs(*closing)) : QStringLiteral("\u2026"));
    if (closing && m_setup.side) {
        // The side callback reads `closingBalance`, so it is handed a small ledger carrying the
        // very figure shown above, without copying the rows.
        AccountLedger atClose;
        atClose.account = ledger.account;
        atClose.type = ledger.type;
        atClose.closingBalance = *closing;
        m_side->setText(m_setup.side(atClose));
    } else {
        m_side->setText(QString());
    }
}

// The pages were moved into the model, so the ledger is read back from there. `m_loaded` is set
// before the signal because a listener may ask isLoaded() while handling it, as
// LedgerScreen::nameExport() does.
void LedgerView::finish()
{
    showClosing(m_model->ledger());
    m_loaded = true;
    emit shown();
}

// Runs for the first page and for changed settings but not for later pages, so rows added behind
// leave the selection where it is. A changed switch puts it back on the first row.
void LedgerView::applyOptions()
{
    const LedgerDisplayOptions options = LedgerDisplayOptions::fromSettings(m_settings);
    if (m_group)
        m_group->setVisible(options.showGroup && !m_group->text().isEmpty());
    m_model->setOptions(options);
    if (m_model->rowCount() > 0)
        m_list->setCurrentIndex(m_model->index(0));
}

// ---- the screens around it

LedgerScreenBase::LedgerScreenBase(AppDatabase &db, const QDate &today, Chrome chrome, QWidget *parent)
    : QWidget(parent), m_db(db), m_today(today), m_chrome(std::move(chrome)), m_period(financialYearOf(today))
{
    setObjectName(m_chrome.objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new TitleBar(m_chrome.title, this);
    if (m_chrome.close)
        bar->addBackButton([this] { m_chrome.close(); });
    auto *fy = new QPushButton(QStringLiteral("FY"), bar);
    fy->setObjectName(QStringLiteral("fyButton"));
    fy->setToolTip(QStringLiteral("Select financial year"));
    // Held by the common base of both button kinds, so the name, the tooltip and the click are set
    // up once for either.
    QAbstractButton *range = nullptr;
    if (m_chrome.periodGlyph) {
        auto *glyph = new QToolButton(bar);
        setGlyphIcon(glyph, Glyph::calendar, 20, QPalette::Text);
        range = glyph;
    } else {
        range = new QPushButton(QStringLiteral("Change period"), bar);
    }
    range->setObjectName(QStringLiteral("changePeriodButton"));
    range->setToolTip(QStringLiteral("Change period"));
    auto *columns = new QToolButton(bar);
    columns->setObjectName(QStringLiteral("configureColumnsButton"));
    columns->setToolTip(QStringLiteral("Configure columns"));
    setGlyphIcon(columns, Glyph::tune, 20, QPalette::Text);
    m_print = new QPushButton(QStringLiteral("Print"), bar);
    m_print->setObjectName(QStringLiteral("printButton"));
    m_print->setToolTip(QStringLiteral("Print"));
    setGlyphIcon(m_print, Glyph::printer, 18, QPalette::ButtonText);
    // Stays off until the view reports the whole period, see start().
    m_print->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(fy), static_cast<QWidget *>(range), static_cast<QWidget *>(columns),
                       static_cast<QWidget *>(m_print)})
        bar->addTrailing(w);
    if (m_chrome.exports) {
        ExportButton::Setup setup = *m_chrome.exports;
        // `m_view` is not created until start(), so the name is looked up through it when the
        // export asks for it, not here.
        if (!setup.businessName)
            setup.businessName = [this] { return exportBusinessName(m_view->settings()); };
        m_export = new ExportButton(std::move(setup), [this] { return buildWorkbook(); }, m_chrome.exportTitle,
                                    std::nullopt, QStringLiteral("Export to Excel"), bar);
        bar->addTrailing(m_export);
    }
    layout->addWidget(bar);
    connect(fy, &QPushButton::clicked, this, &LedgerScreenBase::pickYear);
    connect(range, &QAbstractButton::clicked, this, &LedgerScreenBase::pickRange);
    connect(columns, &QToolButton::clicked, this, [this] { showLedgerDisplaySettingsSheet(this, m_db); });
    connect(m_print, &QPushButton::clicked, this, &LedgerScreenBase::print);
}

// Kept apart from the constructor because the subclass supplies the view's callbacks; LedgerScreen
// calls it from its own constructor. The signals are connected before load(), since a reading that
// is ready at once completes within that call and its `shown` would otherwise be missed.
void LedgerScreenBase::start(LedgerView::Setup view)
{
    m_view = new LedgerView(m_db, std::move(view), this);
    layout()->addWidget(m_view);
    static_cast<QVBoxLayout *>(layout())->setStretchFactor(m_view, 1);
    connect(m_view, &LedgerView::activated, this, &LedgerScreenBase::activate);
    connect(m_view, &LedgerView::shown, this, [this] {
        m_print->setEnabled(true);
        emit shown();
    });
    load();
    m_view->setFocus();
}

LedgerRowsModel *LedgerScreenBase::model() const
{
    return m_view->model();
}

QListView *LedgerScreenBase::list() const
{
    return m_view->list();
}

bool LedgerScreenBase::isLoaded() const
{
    return m_view->isLoaded();
}

void LedgerScreenBase::setPeriod(const DateRange &period)
{
    m_period = period;
    load();
}

void LedgerScreenBase::load()
{
    // Comes before the view's load(): a reading that completes within that call turns the button
    // on again, which the opposite order would undo.
    m_print->setEnabled(false);
    m_view->load(m_period);
}

// Rows the model does not mark as openable are ignored. The opening balance row goes to the
// subclass; an entry opens only when its voucher has a target and the screen was given a handler
// for it.
void LedgerScreenBase::activate(const QModelIndex &index)
{
    if (!index.isValid() || !index.data(LedgerRowsModel::openableRole).toBool())
        return;
    if (index.data(LedgerRowsModel::openingRole).toBool()) {
        openOpening();
        return;
    }
    const LedgerRow *row = model()->rowAt(index.row());
    if (!row)
        return;
    if (auto target = openVoucherFor(row->voucherId, row->voucherType); target && m_chrome.openVoucher)
        m_chrome.openVoucher(*target);
}

void LedgerScreenBase::pickYear()
{
    // An empty answer leaves the period as it is and starts no new reading.
    const auto year = m_chrome.pickYear ? m_chrome.pickYear(m_today) : pickFinancialYear(this, m_today);
    if (year)
        setPeriod(financialYearStarting(*year));
}

void LedgerScreenBase::pickRange()
{
    const QDate first = m_period.from.date(), last = m_period.to.date().addDays(-1);
    const auto range = m_chrome.pickRange ? m_chrome.pickRange(first, last) : pickDateRange(this, first, last);
    // The last day picked belongs to the period, so the end is the start of the day after: 1 to 30
    // April is stored as the start of 1 April up to the start of 1 May. `last` above takes that
    // day off again for the picker.
    if (range)
        setPeriod({range->first.startOfDay(), range->second.addDays(1).startOfDay()});
}

void LedgerScreenBase::print()
{
    // Until the last page is in, the model holds only part of the period.
    if (isLoaded())
        openPreview(model()->ledger());
}

QFuture<std::shared_ptr<Workbook>> LedgerScreenBase::buildWorkbook()
{
    // The business name is read with the ledger, not taken from the watched settings, which may not have
    // caught up with a name saved a moment ago. The worker runs the two reads in order.
    const DateRange period = m_period;
    // Requested ahead of the ledger, so with the reads run in order it has been answered by the
    // time the continuation asks for its result.
    QFuture<std::optional<QString>> stored = readSetting(m_db, QStringLiteral("business_name"));
    // The workbook is put together on a pool thread from its own copies of the period and the
    // workbook name, so a period changed meanwhile does not reach it.
    return m_chrome.whole(period).then(
        QtFuture::Launch::Async, [period, stored, name = m_chrome.workbookName](const AccountLedger &ledger) mutable {
            // A failed read is thrown again by result() and fails the export, while a name that
            // was never stored goes on as an empty string.
            const QString business =
                exportBusinessName({{QStringLiteral("business_name"), stored.result().value_or(QString())}});
            return std::make_shared<Workbook>(ledgerWorkbook(ledger, business, period.from, period.to, name));
        });
}
