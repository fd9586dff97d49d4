#pragma once

#include "core/platform/watch_handle.h"
#include "core/settings/settings_map.h"
#include "data/database/reports/kpi_queries.h"

#include "features/common/page.h"
#include "features/common/painted_rows.h"

#include <functional>
#include <memory>
#include <vector>

class AppDatabase;
class CompanyContext;
class Clock;
class QListView;
class QTabBar;
struct Party;

// The unpaid bills of one schedule, oldest first, as dense rows: party, reference, date and age, and the due.
class AgeingRowModel : public RowsModel<AgeingRow>
{
    Q_OBJECT
public:
    AgeingRowModel(bool receivable, QObject *parent = nullptr) : RowsModel(parent), m_receivable(receivable) {}

    // Rows sorted by date, oldest first (sortAgeingRows); ages are counted to `now`.
    void setRows(std::vector<AgeingRow> rows, const QDateTime &now);

    QVariant data(const QModelIndex &index, int role) const override;

private:
    bool m_receivable;
    QDateTime m_now;
};

// Sorts by date, oldest first, bills of one date kept in their order.
void sortAgeingRows(std::vector<AgeingRow> &rows);

// One schedule of the ageing tab: "Debtors (Receivable)" over the unpaid sales or "Creditors (Payable)" over
// the unpaid purchases. The bills are read when the list is made and again after every save, in this window or
// another (BooksFollower), keeping the list where it was scrolled to; the rows are sorted, summed and bucketed on
// the thread pool, so tens of thousands of bills never hold the window up. The bucket chips follow the
// "ageing_bucket_days" setting. An embedded page: a failed read shows "Could not load: …" with Retry, which reads
// the bills again.
class AgeingScheduleList : public Page
{
    Q_OBJECT
public:
    using OpenParty = std::function<void(const Party &party)>;

    AgeingScheduleList(AppDatabase &db, const Clock &clock, bool receivable, OpenParty openParty,
                       QWidget *parent = nullptr);
    ~AgeingScheduleList() override;

    bool isLoaded() const;
    AgeingRowModel *model() const;
    QListView *list() const;
    // Opens the party of the row at `row` (after reading it; nothing when it is gone).
    void openRow(int row);

    // The rows as shown, sorted, summed and aged (made on the thread pool).
    struct Schedule;

signals:
    void loaded();

private:
    void read();
    void showRows(Schedule &schedule, bool again);
    // The chips again when the bucket setting has changed.
    void showBuckets();
    void showChips(const std::vector<AgeingBucket> &buckets);

    struct Parts;
    std::unique_ptr<Parts> m;
};

// "Ageing": what customers owe and what the business owes its suppliers, bill by bill, with their ages.
class AgeingTab : public Page
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const Party &party)> openParty;
    };

    AgeingTab(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~AgeingTab() override;

    QTabBar *tabBar() const;
    AgeingScheduleList *receivable() const;
    AgeingScheduleList *payable() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m;
};

// "#12 • 05 Apr 2025 • 1 day".
QString ageingSubtitle(const AgeingRow &row, const QDateTime &now);
// "0-30 days: ₹1,000.00 (2)".
QString ageingChipText(const AgeingBucket &bucket);
