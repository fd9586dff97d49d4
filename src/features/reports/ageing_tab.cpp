/*
 * Shows unpaid bills by age, one schedule for receivables and one for payables. A read fetches the
 * rows, then sorts, sums and buckets them on the thread pool, and the finished schedule comes back
 * to replace the model, the total and the chips. The ages are kept beside the model's rows in the
 * same order, so a changed bucket setting only regroups them without another read. The tab holds
 * both schedules and switches between them.
 */
#include "features/reports/ageing_tab.h"
#include "core/platform/future_steps.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/settings/settings_readers.h"
#include "core/theme/status_colors.h"
#include "data/database/store/settings_queries.h"
#include "data/database/parties/party_queries.h"
#include "features/common/books_follower.h"
#include "features/common/divider.h"
#include "features/common/error_text.h"
#include "features/common/flow_layout.h"
#include "features/common/labels.h"
#include "features/common/layout_items.h"
#include "features/common/message_bar.h"
#include "features/common/report_rows.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

QString ageingSubtitle(const AgeingRow &row, const QDateTime &now)
{
    const qint64 days = ageInDays(row.date, now);
    // Only exactly 1 takes the singular; 0 reads "0 days".
    return row.reference + QStringLiteral(" \u2022 ") + dmy(row.date) + QStringLiteral(" \u2022 ") +
           QString::number(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
}

QString ageingChipText(const AgeingBucket &bucket)
{
    return bucket.label + QStringLiteral(": ") + inr(bucket.amount) + QStringLiteral(" (") +
           QString::number(bucket.count) + QLatin1Char(')');
}

// ---- model

void sortAgeingRows(std::vector<AgeingRow> &rows)
{
    // Each date read as a number once: a comparison of two local date-times converts both every time.
    std::vector<std::pair<qint64, size_t>> keys;
    // Each key pairs the date with the row's original index, so the sort moves small pairs instead
    // of whole rows.
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(rows[i].date.toMSecsSinceEpoch(), i);
    // Compares the date alone and relies on the stable sort for ties: dates 30, 10, 30 give the
    // indexes 1, 0, 2.
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<AgeingRow> sorted;
    sorted.reserve(rows.size());
    // Each index occurs once, so each row is moved out exactly once.
    for (const auto &key : keys)
        sorted.push_back(std::move(rows[key.second]));
    rows = std::move(sorted);
}

void AgeingRowModel::setRows(std::vector<AgeingRow> rows, const QDateTime &now)
{
    // Set before the rows, so a view that asks for data as they change already gets ages counted
    // to the new moment.
    m_now = now;
    RowsModel::setRows(std::move(rows));
}

QVariant AgeingRowModel::data(const QModelIndex &index, int role) const
{
    const AgeingRow *row = rowAt(index);
    if (!row)
        return {};
    const AgeingRow &r = *row;
    switch (role) {
    case Qt::DisplayRole:
        return r.partyName;
    case reportrows::avatarRole:
        return initial(r.partyName);
    case reportrows::subtitleRole:
        // Built when asked for, with the moment given to setRows and not the current time, so the
        // ages agree with the buckets.
        return ageingSubtitle(r, m_now);
    case reportrows::trailingRole:
        return inr(r.due);
    case reportrows::trailingColorRole: {
        const StatusColors &c = currentStatusColors();
        // The colour depends on the schedule and not on the row: all receivables are good, all
        // payables bad.
        return m_receivable ? c.goodAmount : c.badAmount;
    }
    case reportrows::trailingBoldRole:
        return true;
    case reportrows::idRole:
        return QVariant::fromValue<qlonglong>(r.partyId);
    case rowKeyRole:
        // A bill by its voucher; a party's opening balance (no voucher) by the party, below every voucher id.
        return QVariant::fromValue<qlonglong>(r.voucherId != 0 ? r.voucherId : -r.partyId);
    case Qt::ToolTipRole:
        return r.partyName;
    case Qt::AccessibleTextRole:
        return r.partyName + QStringLiteral(", ") + inr(r.due);
    default:
        return {};
    }
}

// ---- one schedule

struct AgeingScheduleList::Schedule
{
    std::vector<AgeingRow> rows;
    // ages[i] belongs to rows[i]; the two must be moved or replaced together.
    std::vector<qint64> ages;
    QString total;
    std::vector<AgeingBucket> buckets;
    std::array<int, 3> days{}; // the bucket limits of `buckets`
    QDateTime now;
};

namespace {

// Runs on the pool, so it works on its own values and touches no widget.
AgeingScheduleList::Schedule _schedule(std::vector<AgeingRow> rows, const QDateTime &now,
                                       const std::array<int, 3> &days)
{
    AgeingScheduleList::Schedule s;
    // Must come before agesInDays, since the ages are matched to the rows by position.
    sortAgeingRows(rows);
    double total = 0;
    for (const AgeingRow &r : rows)
        total += r.due;
    s.total = inr(total);
    s.ages = agesInDays(rows, now);
    s.buckets = bucketizeAges(rows, s.ages, {days[0], days[1], days[2]});
    s.rows = std::move(rows);
    // Kept with the result so the window can tell whether the setting changed while this was being
    // made.
    s.days = days;
    s.now = now;
    return s;
}

} // namespace

struct AgeingScheduleList::Parts
{
    // The database and the clock are held by reference and must outlive the list.
    AppDatabase &db;
    const Clock &clock;
    bool receivable;
    OpenParty openParty;
    bool loaded = false;
    BooksFollower *follower{};
    // One age for each row of the model, in the same order, for regrouping without a read.
    std::vector<qint64> ages{};
    // The limits behind the chips now shown, compared with the setting in showBuckets().
    std::array<int, 3> bucketDays{};
    SettingsMap settings{};
    sql::WatchHandle settingsWatch{};
    QStackedWidget *stack{};
    QLabel *empty{};
    QWidget *content{};
    QLabel *total{};
    QWidget *chips{};
    FlowLayout *chipFlow{};
    QListView *list{};
    AgeingRowModel *model{};
};

AgeingScheduleList::AgeingScheduleList(AppDatabase &db, const Clock &clock, bool receivable, OpenParty openParty,
                                       QWidget *parent)
    : Page(Embedded{}, parent),
      m(new Parts{.db = db, .clock = clock, .receivable = receivable, .openParty = std::move(openParty)})
{
    setObjectName(receivable ? QStringLiteral("receivableSchedule") : QStringLiteral("payableSchedule"));
    m->stack = new QStackedWidget(this);
    setContent(m->stack);
    m->empty = plainLabel(QStringLiteral("emptyText"), m->stack, "secondary");
    m->empty->setAlignment(Qt::AlignCenter);
    m->empty->setText(receivable ? QStringLiteral("Nothing outstanding from any customer")
                                 : QStringLiteral("Nothing outstanding to any supplier"));
    m->stack->addWidget(m->empty);

    m->content = new QWidget(m->stack);
    auto *column = new QVBoxLayout(m->content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const StatusColors &colors = currentStatusColors();
    auto *card = new QFrame(m->content);
    card->setObjectName(QStringLiteral("summaryCard"));
    // %1 is the fill, %2 the text and %3 the chip border. The chip rule matches the dynamic
    // property that showChips() sets on its labels.
    card->setStyleSheet(QStringLiteral("QFrame#summaryCard { background: %1; border-radius: 12px; } "
                                       "QFrame#summaryCard QLabel { color: %2; background: transparent; } "
                                       "QLabel[chip=\"true\"] { border: 1px solid %3; border-radius: 10px; "
                                       "padding: 2px 8px; }")
                            .arg((receivable ? colors.goodFill : colors.badFill).name(), colors.onFill.name(),
                                 colors.onFillSecondary.name()));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(12, 12, 12, 12);
    cardColumn->setSpacing(8);
    auto *totalRow = new QHBoxLayout;
    auto *totalCaption = new QLabel(receivable ? QStringLiteral("Total receivable") : QStringLiteral("Total payable"), card);
    QFont caption = totalCaption->font();
    // Scaled from the current font instead of fixed: 13 points become 15, and 10 become about
    // 11.5.
    caption.setPointSizeF(caption.pointSizeF() * 15.0 / 13.0);
    totalCaption->setFont(caption);
    m->total = plainLabel(QStringLiteral("totalAmount"), card);
    QFont big = m->total->font();
    big.setPointSizeF(big.pointSizeF() * 18.0 / 13.0);
    big.setBold(true);
    m->total->setFont(big);
    totalRow->addWidget(totalCaption);
    totalRow->addStretch();
    totalRow->addWidget(m->total);
    cardColumn->addLayout(totalRow);
    m->chips = new QWidget(card);
    m->chips->setObjectName(QStringLiteral("bucketChips"));
    m->chipFlow = new FlowLayout(m->chips, 8, 8);
    m->chipFlow->setContentsMargins(0, 0, 0, 0);
    cardColumn->addWidget(m->chips);
    auto *cardHolder = new QWidget(m->content);
    auto *holderLayout = new QVBoxLayout(cardHolder);
    holderLayout->setContentsMargins(12, 12, 12, 12);
    holderLayout->addWidget(card);
    column->addWidget(cardHolder);

    m->model = new AgeingRowModel(receivable, this);
    m->list = paintedRowList(QStringLiteral("ageingList"), m->model, m->content);
    m->list->setItemDelegate(new ReportRowDelegate(m->list));
    column->addWidget(m->list, 1);
    m->stack->addWidget(m->content);
    connect(m->list, &QListView::activated, this, [this](const QModelIndex &index) { openRow(index.row()); });
    connect(m->list, &QListView::clicked, this, [this](const QModelIndex &index) { openRow(index.row()); });

    // Before the first read has ended there is nothing to regroup, so the settings are only
    // stored; showRows() checks them when the rows arrive.
    m->settingsWatch = watchSettings(m->db, this, [this](const SettingsMap &settings) {
        m->settings = settings;
        if (m->loaded)
            showBuckets();
    });
    // Must exist before the first read(), which uses it at once.
    m->follower = new BooksFollower(m->db, this, [this] { read(); });
    setLoader([this] { read(); });
    read();
}

AgeingScheduleList::~AgeingScheduleList()
{
    // The members go before the QWidget base deletes its children, so without this the child
    // widgets would outlive `m`, which the callbacks made here use.
    deleteChildrenFirst(this);
}

// A failed read says so: an empty schedule would tell the user that nothing is owed.
void AgeingScheduleList::read()
{
    // The moment and the limits are taken once and copied into the pool step, so the query, the
    // ages and the buckets agree even if the setting changes meanwhile.
    const QDateTime now = m->clock.now();
    const std::array<int, 3> days = ageingBucketDaysFromSettings(m->settings);
    // After a save the rows shown stay until the new ones arrive, and the list keeps its place.
    const bool again = m->follower->rereading() && m->loaded && state() != State::error;
    // Paired with readEnded(), which both the success and the failure path call. Whether this is a
    // reread is asked above, before the new read is announced.
    m->follower->readStarted();
    auto schedule =
        futures::nextOnPool((m->receivable ? receivableAgeingRows(m->db, now) : payableAgeingRows(m->db, now)),
                            [now, days](std::vector<AgeingRow> rows) {
                                // Shared, so the result can be handed over without copying the
                                // rows; showRows() then moves them out of it.
                                return std::make_shared<Schedule>(_schedule(std::move(rows), now, days));
                            });
    load(
        schedule,
        [this, again](const std::shared_ptr<Schedule> &s) {
            showRows(*s, again);
            m->follower->readEnded();
        },
        0,
        [this](std::exception_ptr error) {
            // A failed read counts as loaded too: isLoaded() tells that a read has ended, not that
            // it succeeded.
            m->loaded = true;
            loadFailed(error);
            emit loaded();
            m->follower->readEnded();
        });
}

// Takes the rows and ages out of `s`, so a schedule can be shown only once.
void AgeingScheduleList::showRows(Schedule &s, bool again)
{
    m->loaded = true;
    showContent();
    // With no rows, the model and the ages are emptied together and the message takes the place of
    // the card and list.
    if (s.rows.empty()) {
        m->model->setRows({}, s.now);
        m->ages.clear();
        m->stack->setCurrentWidget(m->empty);
        emit loaded();
        return;
    }
    m->ages = std::move(s.ages);
    const auto replace = [&] { m->model->setRows(std::move(s.rows), s.now); };
    // There is a scroll position to keep only if the list was already on view; coming from the
    // empty page, the rows are simply set.
    if (again && m->stack->currentWidget() == m->content)
        keepingPlace(m->list, replace);
    else
        replace();
    m->total->setText(s.total);
    // Records the limits the pool used, so the check below regroups only on a real change: a read
    // made with 30, 60, 90 is regrouped if the setting has since become 15, 30, 45.
    m->bucketDays = s.days;
    showChips(s.buckets);
    // A setting that arrived while the rows were read.
    showBuckets();
    m->stack->setCurrentWidget(m->content);
    emit loaded();
}

void AgeingScheduleList::showBuckets()
{
    const std::array<int, 3> days = ageingBucketDaysFromSettings(m->settings);
    // Settings are watched as a whole, so a change to another one ends here and leaves the chips
    // alone.
    if (days == m->bucketDays)
        return;
    m->bucketDays = days;
    // Uses the stored ages, so the bills are not read again and the chips match the ages from the
    // last read.
    showChips(bucketizeAges(m->model->rows(), m->ages, {days[0], days[1], days[2]}));
}

void AgeingScheduleList::showChips(const std::vector<AgeingBucket> &buckets)
{
    // The old chips go first, since the new ones reuse the names bucketChip0, bucketChip1 and so
    // on.
    clearLayoutItems(m->chipFlow);
    int index = 0;
    for (const AgeingBucket &bucket : buckets) {
        QLabel *chip = plainLabel(QStringLiteral("bucketChip%1").arg(index++), m->chips);
        chip->setProperty("chip", true);
        chip->setText(ageingChipText(bucket));
        m->chipFlow->addWidget(chip);
    }
}

void AgeingScheduleList::openRow(int row)
{
    // The row number can come from a caller as well as the list, so it is checked against the
    // present rows; without an openParty action nothing is read.
    if (row < 0 || row >= int(m->model->rows().size()) || !m->openParty)
        return;
    // The id is taken now and the answer comes later, so rows replaced in between do not change
    // which party opens.
    onResult(
        partyById(m->db, m->model->rows()[size_t(row)].partyId), this,
        [this](const std::optional<Party> &party) {
            if (party)
                m->openParty(*party);
        },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::load, error)); });
}

// ---- tab

struct AgeingTab::Parts
{
    QTabBar *tabs{};
    AgeingScheduleList *receivable{};
    AgeingScheduleList *payable{};
};

AgeingTab::AgeingTab(CompanyContext &context, Actions actions, QWidget *parent)
    : Page(Embedded{}, parent), m(new Parts{})
{
    setObjectName(QStringLiteral("ageingTab"));
    m->tabs = new QTabBar(this);
    m->tabs->setObjectName(QStringLiteral("ageingTabs"));
    m->tabs->addTab(QStringLiteral("Debtors (Receivable)"));
    m->tabs->addTab(QStringLiteral("Creditors (Payable)"));
    m->tabs->setExpanding(true);
    m->tabs->setDrawBase(false);
    addHeader(m->tabs);
    addHeader(divider(this));
    auto *pages = new QStackedWidget(this);
    // Both schedules are made at once and each starts its own read, so the second tab does not
    // wait to be opened first.
    m->receivable = new AgeingScheduleList(context.database(), context.clock(), true, actions.openParty, pages);
    m->payable = new AgeingScheduleList(context.database(), context.clock(), false, actions.openParty, pages);
    pages->addWidget(m->receivable);
    pages->addWidget(m->payable);
    setContent(pages);
    showContent();
    // The tab index is used directly as the page index, so tabs and pages must be added in the
    // same order: receivable 0, payable 1.
    connect(m->tabs, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);
}

AgeingTab::~AgeingTab()
{
    // The child widgets must go while `m` still exists, as in the schedule.
    deleteChildrenFirst(this);
}

bool AgeingScheduleList::isLoaded() const { return m->loaded; }
AgeingRowModel *AgeingScheduleList::model() const { return m->model; }
QListView *AgeingScheduleList::list() const { return m->list; }
QTabBar *AgeingTab::tabBar() const { return m->tabs; }
AgeingScheduleList *AgeingTab::receivable() const { return m->receivable; }
AgeingScheduleList *AgeingTab::payable() const { return m->payable; }
