#include "features/reports/ageing_tab.h"

#include "core/format/format.h"
#include "core/platform/clock.h"
#include "core/settings/settings_readers.h"
#include "core/theme/status_colors.h"
#include "data/database/party_queries.h"
#include "data/database/settings_queries.h"
#include "features/common/divider.h"
#include "features/common/error_text.h"
#include "features/common/flow_layout.h"
#include "features/common/labels.h"
#include "features/common/spinner.h"
#include "features/reports/report_rows.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

QString ageingSubtitle(const AgeingRow &row, const QDateTime &now)
{
    const qint64 days = KpiQueries::ageInDays(row.date, now);
    return row.reference + QStringLiteral(" \u2022 ") + dmy(row.date) + QStringLiteral(" \u2022 ") +
           QString::number(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
}

QString ageingChipText(const AgeingBucket &bucket)
{
    return bucket.label + QStringLiteral(": ") + inr(bucket.amount) + QStringLiteral(" (") +
           QString::number(bucket.count) + QLatin1Char(')');
}

// ---- model

void AgeingRowModel::setRows(std::vector<AgeingRow> rows, const QDateTime &now)
{
    std::stable_sort(rows.begin(), rows.end(), [](const AgeingRow &a, const AgeingRow &b) { return a.date < b.date; });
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
        return ageingSubtitle(r, m_now);
    case reportrows::trailingRole:
        return inr(r.due);
    case reportrows::trailingColorRole: {
        const StatusColors &c = currentStatusColors();
        return m_receivable ? c.goodAmount : c.badAmount;
    }
    case reportrows::trailingBoldRole:
        return true;
    case reportrows::idRole:
        return QVariant::fromValue<qlonglong>(r.partyId);
    case Qt::ToolTipRole:
        return r.partyName;
    case Qt::AccessibleTextRole:
        return r.partyName + QStringLiteral(", ") + inr(r.due);
    default:
        return {};
    }
}

// ---- one schedule

AgeingScheduleList::AgeingScheduleList(AppDatabase &db, const Clock &clock, bool receivable, OpenParty openParty,
                                       QWidget *parent)
    : QWidget(parent), m_db(db), m_clock(clock), m_receivable(receivable), m_openParty(std::move(openParty))
{
    setObjectName(receivable ? QStringLiteral("receivableSchedule") : QStringLiteral("payableSchedule"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    m_stack->addWidget(makeLoadingPage(m_stack));
    m_empty = plainLabel(QStringLiteral("emptyText"), m_stack, "secondary");
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setText(receivable ? QStringLiteral("Nothing outstanding from any customer")
                                : QStringLiteral("Nothing outstanding to any supplier"));
    m_stack->addWidget(m_empty);

    m_content = new QWidget(m_stack);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const StatusColors &colors = currentStatusColors();
    auto *card = new QFrame(m_content);
    card->setObjectName(QStringLiteral("summaryCard"));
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
    caption.setPointSizeF(caption.pointSizeF() * 15.0 / 13.0);
    totalCaption->setFont(caption);
    m_total = plainLabel(QStringLiteral("totalAmount"), card);
    QFont big = m_total->font();
    big.setPointSizeF(big.pointSizeF() * 18.0 / 13.0);
    big.setBold(true);
    m_total->setFont(big);
    totalRow->addWidget(totalCaption);
    totalRow->addStretch();
    totalRow->addWidget(m_total);
    cardColumn->addLayout(totalRow);
    m_chips = new QWidget(card);
    m_chips->setObjectName(QStringLiteral("bucketChips"));
    m_chipFlow = new FlowLayout(m_chips, 8, 8);
    m_chipFlow->setContentsMargins(0, 0, 0, 0);
    cardColumn->addWidget(m_chips);
    auto *cardHolder = new QWidget(m_content);
    auto *holderLayout = new QVBoxLayout(cardHolder);
    holderLayout->setContentsMargins(12, 12, 12, 12);
    holderLayout->addWidget(card);
    column->addWidget(cardHolder);

    m_model = new AgeingRowModel(receivable, this);
    m_list = paintedRowList(QStringLiteral("ageingList"), m_model, m_content);
    m_list->setItemDelegate(new ReportRowDelegate(m_list));
    column->addWidget(m_list, 1);
    m_stack->addWidget(m_content);
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) { openRow(index.row()); });
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { openRow(index.row()); });

    m_settingsWatch = watchSettings(m_db, this, [this](const SettingsMap &settings) {
        m_settings = settings;
        if (m_loaded)
            showBuckets();
    });
    const KpiQueries kpi(m_db, m_clock);
    (receivable ? kpi.receivableAgeingRows() : kpi.payableAgeingRows())
        .then(this, [this](std::vector<AgeingRow> rows) { showRows(std::move(rows)); })
        .onFailed(this, [this] { showFailure(describeFailure(std::current_exception())); });
}

// A failed read says so: an empty schedule would tell the user that nothing is owed.
void AgeingScheduleList::showFailure(const QString &reason)
{
    m_loaded = true;
    m_empty->setProperty("role", "error");
    m_empty->setText(QStringLiteral("Could not load the ageing: ") + reason);
    m_empty->style()->unpolish(m_empty);
    m_empty->style()->polish(m_empty);
    m_stack->setCurrentWidget(m_empty);
    emit loaded();
}

void AgeingScheduleList::showRows(std::vector<AgeingRow> rows)
{
    m_loaded = true;
    if (rows.empty()) {
        m_stack->setCurrentWidget(m_empty);
        emit loaded();
        return;
    }
    m_model->setRows(std::move(rows), m_clock.now());
    double total = 0;
    for (const AgeingRow &r : m_model->rows())
        total += r.due;
    m_total->setText(inr(total));
    showBuckets();
    m_stack->setCurrentWidget(m_content);
    emit loaded();
}

void AgeingScheduleList::showBuckets()
{
    while (QLayoutItem *item = m_chipFlow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::array<int, 3> days = ageingBucketDaysFromSettings(m_settings);
    const auto buckets =
        KpiQueries::bucketizeAgeing(m_model->rows(), {days[0], days[1], days[2]}, m_clock.now());
    int index = 0;
    for (const AgeingBucket &bucket : buckets) {
        QLabel *chip = plainLabel(QStringLiteral("bucketChip%1").arg(index++), m_chips);
        chip->setProperty("chip", true);
        chip->setText(ageingChipText(bucket));
        m_chipFlow->addWidget(chip);
    }
}

void AgeingScheduleList::openRow(int row)
{
    if (row < 0 || row >= int(m_model->rows().size()) || !m_openParty)
        return;
    partyById(m_db, m_model->rows()[size_t(row)].partyId).then(this, [this](const std::optional<Party> &party) {
        if (party)
            m_openParty(*party);
    });
}

// ---- tab

AgeingTab::AgeingTab(AppDatabase &db, const Clock &clock, Actions actions, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ageingTab"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("ageingTabs"));
    m_tabs->addTab(QStringLiteral("Debtors (Receivable)"));
    m_tabs->addTab(QStringLiteral("Creditors (Payable)"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    layout->addWidget(m_tabs);
    layout->addWidget(divider(this));
    auto *pages = new QStackedWidget(this);
    m_receivable = new AgeingScheduleList(db, clock, true, actions.openParty, pages);
    m_payable = new AgeingScheduleList(db, clock, false, actions.openParty, pages);
    pages->addWidget(m_receivable);
    pages->addWidget(m_payable);
    layout->addWidget(pages, 1);
    connect(m_tabs, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);
}
