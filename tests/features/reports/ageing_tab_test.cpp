/*
 * Exercises the ageing tab against a temporary database and a clock fixed at 10 June 2025. A test
 * writes parties, bills and settings through AgeingHost, calls open() to build the tab and wait
 * for both of its lists, then compares totals, chips, rows and empty texts with amounts worked out
 * by hand. Data written after open() goes to the same database, and the checks poll until the tab
 * has caught up.
 */
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "features/reports/ageing_tab.h"
#include "features/common/report_rows.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QLabel>
#include <QListView>
#include <QTabBar>
#include <QTest>

namespace {

// Bills are dated back from this moment: kNow.addDays(-50) is 21 Apr 2025 and shows as 50 days.
const QDateTime kNow(QDate(2025, 6, 10), QTime(10, 0));

// Members are built in the order declared, which matters here: context takes temp.db(), and clock
// refers into context. The tab is made later, by open(), so that a test can store settings and
// bills first.
struct AgeingHost
{
    testsupport::TempDatabase temp;
    testsupport::TestCompanyContext context{temp.db(), kNow};
    testsupport::FakeClock &clock = context.fakeClock;
    QList<QString> opened;
    AgeingTab *tab = nullptr;

    int64_t party(const char *name)
    {
        return temp.sync([&](sql::Executor &ex) { return temp.db().parties().insert(ex, PartiesChanges::insert(name)); });
    }
    void bill(const char *type, int64_t partyId, double total, const QDateTime &date, int64_t number)
    {
        temp.sync([&](sql::Executor &ex) {
            temp.db().vouchers().insert(ex, VouchersChanges::insert(type, number, date, total, {.partyId = partyId}));
        });
    }
    void setting(const char *key, const char *value)
    {
        temp.sync([&](sql::Executor &ex) { saveSetting(ex, temp.db(), QString(key), QString(value)); });
    }
    void open()
    {
        tab = new AgeingTab(context, {.openParty = [this](const Party &p) { opened << p.name; }});
        tab->resize(800, 600);
        tab->show();
        QTRY_VERIFY(tab->receivable()->isLoaded() && tab->payable()->isLoaded());
    }
    // The tab goes first, while the context, the database and the list its callback writes to
    // still exist. Deleting null does nothing if open() was never called.
    ~AgeingHost() { delete tab; }
    QStringList chips(AgeingScheduleList *list) const
    {
        QStringList out;
        // Three upper bounds make four buckets, hence the fixed count. The labels are found by
        // object name, youngest bucket first.
        for (int i = 0; i < 4; ++i)
            out << list->findChild<QLabel *>(QString("bucketChip%1").arg(i))->text();
        return out;
    }
};

} // namespace

class AgeingTabTest : public QObject
{
    Q_OBJECT
private slots:
    void subtitlesCountWholeDays()
    {
        // Midnight yesterday to 10:00 today is 34 hours, which counts as 1 day and takes the
        // singular; one hour earlier today gives 0 and the plural.
        const AgeingRow yesterday{.reference = "#12", .date = QDateTime(QDate(2025, 6, 9), QTime(0, 0)), .due = 1};
        QCOMPARE(ageingSubtitle(yesterday, kNow), QString("#12 \u2022 09 Jun 2025 \u2022 1 day"));
        const AgeingRow today{.reference = "A/7", .date = QDateTime(QDate(2025, 6, 10), QTime(9, 0)), .due = 1};
        QCOMPARE(ageingSubtitle(today, kNow), QString("A/7 \u2022 10 Jun 2025 \u2022 0 days"));
        QCOMPARE(ageingChipText({"0-30 days", 1500.5, 2}), QString("0-30 days: \u20b91,500.50 (2)"));
    }

    void debtorsOldestFirstWithTheirBucketsAndNoCreditors()
    {
        AgeingHost host;
        const int64_t asha = host.party("Asha"), ravi = host.party("Ravi");
        // Aged 3, 50 and 20 days and saved out of order, so the list must come out as 250, 40,
        // 100.
        host.bill("sale", asha, 100, kNow.addDays(-3), 12);
        host.bill("sale", ravi, 250, kNow.addDays(-50), 13);
        host.bill("sale", asha, 40, kNow.addDays(-20), 14);
        // Each number closes its bucket and the next one starts a day later: 3 days falls in 0-15,
        // 20 in 16-45 and 50 in 46-90. The empty 90+ bucket still has a chip.
        host.setting("ageing_bucket_days", "[15,45,90]");
        host.open();
        QTabBar *tabs = host.tab->tabBar();
        QCOMPARE(tabs->tabText(0), QString("Debtors (Receivable)"));
        QCOMPARE(tabs->tabText(1), QString("Creditors (Payable)"));
        AgeingScheduleList *debtors = host.tab->receivable();
        QCOMPARE(debtors->findChild<QLabel *>("totalAmount")->text(), QString("\u20b9390.00"));
        // The chips follow the setting once it has been read, which may come after the rows.
        QTRY_COMPARE(host.chips(debtors), (QStringList{"0-15 days: \u20b9100.00 (1)", "16-45 days: \u20b940.00 (1)",
                                                       "46-90 days: \u20b9250.00 (1)", "90+ days: \u20b90.00 (0)"}));
        AgeingRowModel *model = debtors->model();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(0).data().toString(), QString("Ravi"));
        QCOMPARE(model->index(0).data(reportrows::subtitleRole).toString(), QString("#13 \u2022 21 Apr 2025 \u2022 50 days"));
        QCOMPARE(model->index(2).data(reportrows::trailingRole).toString(), QString("\u20b9100.00"));
        QCOMPARE(model->index(2).data(reportrows::avatarRole).toString(), QString("A"));

        // The chips follow the setting, and the rows a bill saved while the tab is open (the list where it was).
        host.setting("ageing_bucket_days", "not json");
        // Text that cannot be parsed brings back a first bucket of 0-30 days, which takes both of
        // Asha's bills: 100 + 40 = 140.
        QTRY_COMPARE(host.chips(debtors).first(), QString("0-30 days: \u20b9140.00 (2)"));
        // One day old, so it joins the first bucket (140 + 999 = 1,139), raises the total from 390
        // to 1,389 and becomes the last row.
        host.bill("sale", asha, 999, kNow.addDays(-1), 15);
        QTRY_COMPARE(model->rowCount(), 4);
        QTRY_COMPARE(host.chips(debtors).first(), QString("0-30 days: \u20b91,139.00 (3)"));
        QCOMPARE(debtors->findChild<QLabel *>("totalAmount")->text(), QString("\u20b91,389.00"));
        QCOMPARE(model->index(3).data().toString(), QString("Asha"));

        // A click opens the party of the row.
        QTRY_VERIFY(debtors->isLoaded());
        QListView *list = debtors->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(0)).center());
        QTRY_COMPARE(host.opened, QList<QString>{"Ravi"});

        // The creditors page must be the current one before isVisible() can be true for it or its
        // labels.
        tabs->setCurrentIndex(1);
        AgeingScheduleList *creditors = host.tab->payable();
        QVERIFY(creditors->isVisible());
        QCOMPARE(creditors->findChild<QLabel *>("emptyText")->text(), QString("Nothing outstanding to any supplier"));
        QVERIFY(creditors->findChild<QLabel *>("emptyText")->isVisible());
        QVERIFY(!creditors->findChild<QWidget *>("summaryCard")->isVisible());
    }

    void nothingOutstandingFromCustomers()
    {
        AgeingHost host;
        // A purchase is owed to a supplier, so the debtors stay empty. No setting is stored, and
        // 100 days falls in the last default bucket.
        host.bill("purchase", host.party("Mill"), 700, kNow.addDays(-100), 1);
        host.open();
        QCOMPARE(host.tab->receivable()->findChild<QLabel *>("emptyText")->text(),
                 QString("Nothing outstanding from any customer"));
        QVERIFY(host.tab->receivable()->findChild<QLabel *>("emptyText")->isVisible());
        QCOMPARE(host.chips(host.tab->payable()).last(), QString("90+ days: \u20b9700.00 (1)"));
    }

    void aReceiptLowersTheTotalAndAFailedReadIsNoGoodNews()
    {
        AgeingHost host;
        const int64_t asha = host.party("Asha");
        host.bill("sale", asha, 13338, kNow.addDays(-40), 1);
        // The receipt names no bill and is still set against what the party owes: 13,338 - 5,000 =
        // 8,338.
        host.bill("payment_in", asha, 5000, kNow.addDays(-5), 2);
        host.open();
        QCOMPARE(host.tab->receivable()->findChild<QLabel *>("totalAmount")->text(), QString("\u20b98,338.00"));

        AgeingHost broken;
        // Renaming the table before the tab opens makes its query fail. open() still waits for
        // isLoaded(), so a failed read has to count as finished.
        broken.temp.sync([&](sql::Executor &ex) { ex.execute("ALTER TABLE vouchers RENAME TO vouchers_gone"); });
        broken.open();
        QCOMPARE(broken.tab->receivable()->state(), Page::State::error);
        const QString text = broken.tab->receivable()->stateText();
        QVERIFY2(text.startsWith("Could not load: "), qPrintable(text));
        QVERIFY(!text.contains("SELECT"));
    }
};

VARNELO_QTEST(AgeingTabTest)
#include "ageing_tab_test.moc"
