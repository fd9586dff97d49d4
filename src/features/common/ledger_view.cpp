/*
 * Loads one ledger for a period, shows it page by page and wraps it in a screen with period, print
 * and export controls. LedgerScreenBase::start() creates the LedgerView and calls load(); the view
 * then fetches one page after another into the LedgerRowsModel. The first page fills the header
 * and picks what the body shows, and the last one leads to finish(), whose shown() signal turns
 * Print on. Display settings arrive separately through a watch and reshape the rows without a new
 * read. Periods are held with an exclusive end, the start of the day after the last one.
 */
#include "features/common/ledger_view.h"

#include "core/export/ledger_display_options.h"
#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/platform/future_steps.h"
#include "data/database/store/settings_queries.h"
#include "features/common/company_context.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/latest_read.h"
#include "features/common/ledger_display_settings_sheet.h"
#include "features/common/ledger_rows.h"
#include "features/common/painted_rows.h"
#include "features/common/period_bar.h"
#include "features/common/screen_parts.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"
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

// The widgets and the model belong to their Qt parents; the pointers here only refer to them.
struct LedgerView::Parts
{
    AppDatabase &db;
    Setup setup;
    SettingsMap settings{};
    sql::WatchHandle settingsWatch{};
    DateRange period{};
    LatestRead pages{};
    // False from load() until the last page is in. A failed page leaves it false, so print() does
    // nothing then.
    bool loaded = false;
    QLabel *name{};
    QLabel *periodLabel{};
    // Stays null unless the setup has showsGroup, so each use checks it first.
    QLabel *group{};
    QLabel *closing{};
    QLabel *side{};
    QLabel *empty{};
    QLabel *loadError{};
    QStackedWidget *body{};
    QListView *list{};
    LedgerRowsModel *model{};
};

LedgerView::LedgerView(AppDatabase &db, Setup setup, QWidget *parent)
    : QWidget(parent), m(new Parts{.db = db, .setup = std::move(setup)})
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
    m->name = plainLabel(m->setup.nameObjectName, header, "title");
    QFont bold = m->name->font();
    bold.setBold(true);
    m->name->setFont(bold);
    m->periodLabel = plainLabel(QStringLiteral("periodLabel"), header, "secondary");
    left->addWidget(m->name);
    left->addWidget(m->periodLabel);
    if (m->setup.showsGroup) {
        m->group = plainLabel(QStringLiteral("groupLabel"), header, "secondary");
        left->addWidget(m->group);
    }
    row->addLayout(left, 1);
    auto *rightCol = new QVBoxLayout;
    m->closing = plainLabel(QStringLiteral("closingBalance"), header);
    QFont big = m->closing->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    m->closing->setFont(big);
    m->closing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m->side = plainLabel(QStringLiteral("closingSide"), header, "secondary");
    m->side->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rightCol->addWidget(m->closing);
    rightCol->addWidget(m->side);
    row->addLayout(rightCol);
    layout->addWidget(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);

    m->body = new QStackedWidget(this);
    // The loading page has to be added first: load() returns to it by index 0, while the other
    // pages are chosen by pointer.
    m->body->addWidget(makeLoadingPage(m->body));
    m->empty = plainLabel(QStringLiteral("emptyText"), m->body, "secondary");
    m->empty->setAlignment(Qt::AlignCenter);
    m->body->addWidget(m->empty);
    m->loadError = plainLabel(QStringLiteral("loadErrorText"), m->body, "error");
    m->loadError->setAlignment(Qt::AlignCenter);
    m->loadError->setWordWrap(true);
    m->body->addWidget(m->loadError);
    m->model = new LedgerRowsModel(this);
    if (m->setup.openingHint)
        m->model->setOpeningHint(*m->setup.openingHint);
    m->list = paintedRowList(QStringLiteral("ledgerList"), m->model, m->body);
    m->list->setItemDelegate(new LedgerRowDelegate(m->list));
    m->list->setMouseTracking(true);
    m->body->addWidget(m->list);
    layout->addWidget(m->body, 1);
    connect(m->list, &QListView::activated, this, &LedgerView::activated);
    connect(m->list, &QListView::clicked, this, &LedgerView::activated);
    // Focus given to the view goes to the list, so the arrow keys and Enter work on the rows at
    // once.
    setFocusProxy(m->list);

    // The switches reshape the rows already loaded; the ledger itself does not change with them.
    m->settingsWatch = watchSettings(m->db, this, [this](const SettingsMap &settings) {
        // Kept even when no ledger is there yet, because showFirst() builds its display options
        // from this copy.
        m->settings = settings;
        // A positive row count covers a ledger whose pages are still coming in; loaded covers a
        // finished one without rows, whose group label still has to follow its switch.
        if (m->model->rowCount() > 0 || m->loaded)
            applyOptions();
    });
}

LedgerView::~LedgerView()
{
    // C++ destroys m before the QWidget base deletes its children, so they have to go now, while
    // handlers that reach into m still find it.
    deleteChildrenFirst(this);
}

// Starts a period over. The model keeps the previous period's rows behind the loading page until
// showFirst() replaces them, so its ledger belongs to the new period only after that.
void LedgerView::load(const DateRange &period)
{
    m->period = period;
    m->loaded = false;
    m->body->setCurrentIndex(0);
    // The end is exclusive, so the label steps back a day: a period ending at 1 July 00:00 reads
    // as ending on 30 June.
    m->periodLabel->setText(dmy(period.from) + QStringLiteral(" \u2014 ") + dmy(period.to.date().addDays(-1)));
    fetch(std::nullopt);
}

// Reads one page and, when it arrives, asks for the next from its cursor, so pages come strictly
// in order. With pages filled to their limits, a ledger of 2,500 rows takes four reads: 200, 1000,
// 1000 and 300. The small first page gets rows on screen early.
void LedgerView::fetch(std::optional<LedgerCursor> after)
{
    // Each page is the newest read: a new period's first page drops what the old period's pages bring.
    const bool first = !after;
    m->pages.start(
        m->setup.page(m->period, after, first ? kFirstRows : kPageRows), this,
        [this, first](AccountLedger page) {
            // Both values are taken out before the page is moved into the model; afterwards page
            // can no longer be relied on.
            const bool complete = page.complete;
            const std::optional<LedgerCursor> next = page.next;
            if (first)
                showFirst(std::move(page));
            else
                m->model->appendPage(std::move(page));
            if (complete)
                finish();
            else if (next)
                fetch(next);
        },
        [this](std::exception_ptr error) {
            // This also happens when a later page fails: the rows already shown give way to the
            // error, and finish() is not reached.
            m->loadError->setText(errorText(FailedAction::load, error));
            m->body->setCurrentWidget(m->loadError);
        });
}

// Fills the header and chooses between the empty text and the list. Everything that reads the
// ledger has to come before it is moved into the model.
void LedgerView::showFirst(AccountLedger ledger)
{
    if (m->setup.name)
        m->name->setText(m->setup.name(ledger));
    if (m->group)
        m->group->setText(ledger.account && ledger.account->groupName ? *ledger.account->groupName : QString());
    showClosing(ledger);
    if (ledger.rows.empty()) {
        // Only the amount is given, without its sign: an opening of -1500 and one of 1500 read
        // alike here.
        m->empty->setText(QStringLiteral("No entries in this period.\nOpening balance ") +
                          inr(std::abs(ledger.openingBalance)) + QLatin1Char('.'));
        m->body->setCurrentWidget(m->empty);
    } else {
        m->body->setCurrentWidget(m->list);
    }
    // From here on the ledger lives in the model, where appendPage() extends it and finish() reads
    // it back.
    m->model->setLedger(std::move(ledger), LedgerDisplayOptions::fromSettings(m->settings));
    applyOptions();
}

// Runs with the first page and again from finish() with the model's complete ledger, so a balance
// unknown at first is filled in at the end.
void LedgerView::showClosing(const AccountLedger &ledger)
{
    // A first page that stops early comes with the period's closing balance from the day totals where the
    // ledger has it (an account's); otherwise the closing balance is known once the last page is in.
    const std::optional<double> closing =
        ledger.complete ? std::optional<double>(ledger.closingBalance) : ledger.periodClosingBalance;
    // An ellipsis stands in while later pages are still needed to know the balance.
    m->closing->setText(closing ? inr(std::abs(*closing)) : QStringLiteral("\u2026"));
    if (closing && m->setup.side) {
        AccountLedger atClose;
        atClose.account = ledger.account;
        atClose.type = ledger.type;
        atClose.closingBalance = *closing;
        m->side->setText(m->setup.side(atClose));
    } else {
        // Clears the side left by an earlier period while the new balance is unknown, or when the
        // setup has no side text.
        m->side->setText(QString());
    }
}

// The flag is set before the signal, since a listener may call isLoaded() or print() straight
// away.
void LedgerView::finish()
{
    showClosing(m->model->ledger());
    m->loaded = true;
    emit shown();
}

// Applies the switches to the group label and the rows; called for a new ledger and for each
// settings change once there is something to reshape.
void LedgerView::applyOptions()
{
    const LedgerDisplayOptions options = LedgerDisplayOptions::fromSettings(m->settings);
    if (m->group)
        m->group->setVisible(options.showGroup && !m->group->text().isEmpty());
    m->model->setOptions(options);
    // Puts the current row back at the top after a new ledger or a changed switch. Appended pages
    // do not pass through here, so they leave the user's choice alone.
    if (m->model->rowCount() > 0)
        m->list->setCurrentIndex(m->model->index(0));
}

// ---- the screens around it

struct LedgerScreenBase::Parts
{
    // Read from the clock once at construction; the year picker is given this day even if the
    // screen stays open past midnight.
    QDate today;
    Chrome chrome;
    DateRange period;
    // Null until start() runs. model(), list(), isLoaded() and setPeriod() go through it, so they
    // need start() first.
    LedgerView *view{};
    QPushButton *print{};
    ExportButton *exportButton{};
};

// Page is built from chrome's title and close before chrome is moved into Parts; base classes are
// initialised before members, which keeps this order. No ledger is read here: that waits for
// start().
LedgerScreenBase::LedgerScreenBase(CompanyContext &context, Chrome chrome, QWidget *parent)
    : Page(chrome.title, chrome.close, parent, static_cast<bool>(chrome.close)), m_db(context.database()),
      m(new Parts{.today = context.clock().now().date(),
                  .chrome = std::move(chrome),
                  .period = financialYearOf(context.clock().now().date())})
{
    setObjectName(m->chrome.objectName);
    TitleBar *bar = titleBar();
    auto *fy = new QPushButton(QStringLiteral("FY"), bar);
    fy->setObjectName(QStringLiteral("fyButton"));
    fy->setToolTip(QStringLiteral("Select financial year"));
    // Held as QAbstractButton, the common base of both kinds, so the name, the tooltip and the
    // clicked connection below serve either one.
    QAbstractButton *range = nullptr;
    if (m->chrome.periodGlyph) {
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
    m->print = new QPushButton(QStringLiteral("Print"), bar);
    m->print->setObjectName(QStringLiteral("printButton"));
    m->print->setToolTip(QStringLiteral("Print"));
    setGlyphIcon(m->print, Glyph::printer, 18, QPalette::ButtonText);
    m->print->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(fy), static_cast<QWidget *>(range), static_cast<QWidget *>(columns),
                       static_cast<QWidget *>(m->print)})
        bar->addTrailing(w);
    if (m->chrome.exports) {
        // A copy, so the fallback name below does not change the stored chrome.
        ExportButton::Setup setup = *m->chrome.exports;
        // The fallback looks at the view when it is called, not now, because the view does not
        // exist before start().
        if (!setup.businessName)
            setup.businessName = [this] { return exportBusinessName(m->view->settings()); };
        m->exportButton = new ExportButton(
            std::move(setup), [this] { return buildWorkbook(); }, m->chrome.exportTitle, std::nullopt,
            QStringLiteral("Export to Excel"), bar);
        bar->addTrailing(m->exportButton);
    }
    connect(fy, &QPushButton::clicked, this, &LedgerScreenBase::pickYear);
    connect(range, &QAbstractButton::clicked, this, &LedgerScreenBase::pickRange);
    connect(columns, &QToolButton::clicked, this, [this] { showLedgerDisplaySettingsSheet(this, m_db); });
    connect(m->print, &QPushButton::clicked, this, &LedgerScreenBase::print);
}

LedgerScreenBase::~LedgerScreenBase()
{
    // As in LedgerView, the children go while m still exists; the view's shown handler and the
    // export button's callbacks use it.
    deleteChildrenFirst(this);
}

// The signals are connected before load(), so no result can arrive unheard.
void LedgerScreenBase::start(LedgerView::Setup view)
{
    m->view = new LedgerView(m_db, std::move(view), this);
    setContent(m->view);
    showContent();
    connect(m->view, &LedgerView::activated, this, &LedgerScreenBase::activate);
    connect(m->view, &LedgerView::shown, this, [this] {
        m->print->setEnabled(true);
        emit shown();
    });
    load();
    m->view->setFocus();
}

LedgerRowsModel *LedgerScreenBase::model() const
{
    return m->view->model();
}

QListView *LedgerScreenBase::list() const
{
    return m->view->list();
}

bool LedgerScreenBase::isLoaded() const
{
    return m->view->isLoaded();
}

void LedgerScreenBase::setPeriod(const DateRange &period)
{
    m->period = period;
    load();
}

// Print goes off for each new reading and comes back with the view's shown() signal.
void LedgerScreenBase::load()
{
    m->print->setEnabled(false);
    m->view->load(m->period);
}

void LedgerScreenBase::activate(const QModelIndex &index)
{
    // The model decides which rows react; a click on any other row ends here.
    if (!index.isValid() || !index.data(LedgerRowsModel::openableRole).toBool())
        return;
    // Tested before rowAt(), which has no ledger row for the opening item.
    if (index.data(LedgerRowsModel::openingRole).toBool()) {
        openOpening();
        return;
    }
    const LedgerRow *row = model()->rowAt(index.row());
    if (!row)
        return;
    // Nothing opens when the voucher type has no page or the screen was given no openVoucher
    // handler.
    if (auto target = openVoucherFor(row->voucherId, row->voucherType); target && m->chrome.openVoucher)
        m->chrome.openVoucher(*target);
}

void LedgerScreenBase::pickYear()
{
    // A picker supplied in the chrome takes the place of the dialog. No value means no choice was
    // made, and the period stays as it is.
    const auto year = m->chrome.pickYear ? m->chrome.pickYear(m->today) : pickFinancialYear(this, m->today);
    if (year)
        setPeriod(financialYearStarting(*year));
}

void LedgerScreenBase::pickRange()
{
    // Pickers work with an inclusive last day. A period held as 1 June 00:00 to 1 July 00:00 is
    // offered as 1 to 30 June, and choosing 1 to 30 June is turned back into the same two instants
    // below.
    const QDate first = m->period.from.date(), last = m->period.to.date().addDays(-1);
    const auto range = m->chrome.pickRange ? m->chrome.pickRange(first, last) : pickDateRange(this, first, last);
    if (range)
        setPeriod({range->first.startOfDay(), range->second.addDays(1).startOfDay()});
}

void LedgerScreenBase::print()
{
    // Callable without the button, so it checks for itself that the ledger is whole.
    if (isLoaded())
        openPreview(model()->ledger());
}

// Reads the whole ledger anew through chrome.whole, so an export does not depend on how many pages
// the view has so far.
QFuture<std::shared_ptr<Workbook>> LedgerScreenBase::buildWorkbook()
{
    // The business name is read with the ledger, not taken from the watched settings, which may not have
    // caught up with a name saved a moment ago. The worker runs the two reads in order.
    const DateRange period = m->period;
    // Has to be started before chrome.whole(): reads run in order, so the name is there once the
    // ledger is, and stored.result() below does not hold up a pool thread.
    QFuture<std::optional<QString>> stored = readSetting(m_db, QStringLiteral("business_name"));
    // The continuation captures values and not this, so it does not touch the screen from the pool
    // thread, and a later setPeriod() does not change the dates it writes.
    return futures::nextOnPool(
        m->chrome.whole(period), [period, stored, name = m->chrome.workbookName](const AccountLedger &ledger) mutable {
            // A name that was never saved becomes an empty string; exportBusinessName() settles
            // what the workbook then shows.
            const QString business =
                exportBusinessName({{QStringLiteral("business_name"), stored.result().value_or(QString())}});
            return std::make_shared<Workbook>(ledgerWorkbook(ledger, business, period.from, period.to, name));
        });
}

bool LedgerView::isLoaded() const { return m->loaded; }
LedgerRowsModel *LedgerView::model() const { return m->model; }
QListView *LedgerView::list() const { return m->list; }
const SettingsMap &LedgerView::settings() const { return m->settings; }
const DateRange &LedgerScreenBase::period() const { return m->period; }
ExportButton *LedgerScreenBase::exportButton() const { return m->exportButton; }
