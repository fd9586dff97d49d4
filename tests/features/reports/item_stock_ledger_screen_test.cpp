/*
 * Drives the stock ledger screen of one item against a temporary database and checks the period,
 * balances and rows it shows. LedgerHost seeds an item and writes stock movements and production
 * runs through the tables. It then fixes today's date, shows the screen and records which
 * callbacks the screen makes. The tests read the labels and the model, click rows and period
 * buttons, and wait with QTRY macros because loading finishes later. Movements must be written
 * before open(), so that the first load finds them.
 */
#include "data/database/store/app_database.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/production_lines_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "features/common/period_bar.h"
#include "features/reports/item_stock_ledger_screen.h"
#include "support/child_widget.h"
#include "support/qt_test_registry.h"
#include "support/screenshots.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace {

using testsupport::child;

// Eleven in the morning lies well inside the day, so a movement belongs to its date whichever day
// boundary a period uses.
QDateTime _at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(11, 0));
}

// Owns all that a screen needs for one test. The action callbacks capture this, so the host has to
// stay where it was built while the screen lives.
struct LedgerHost
{
    testsupport::TempDatabase temp;
    // Declared after temp because it is built from temp's database; members are constructed in the
    // order of their declaration.
    testsupport::TestCompanyContext context{temp.db()};
    int64_t item = 0;
    // Counts vouchers of every type together. That is why the second movement of a test reads
    // INV-2, the third PUR-3 and a following run MFG-4.
    int64_t number = 0;
    QList<int64_t> opened;
    QList<int64_t> openedRuns;
    bool closed = false;
    ItemStockLedgerScreen *screen = nullptr;

    LedgerHost()
    {
        temp.sync([&](sql::Executor &ex) {
            item = temp.db().items().insert(ex, ItemsChanges::insert("Tiles", {.unit = QString("BOX"), .openingStock = 10.0}));
        });
    }
    // Writes a voucher with one line of the seeded item and returns the voucher's id. The rate is
    // 1, so the line amounts equal the quantity. Without a party the screen shows Cash; a given
    // name is inserted as a new party on each call, even when it was used before.
    int64_t move(const char *type, double qty, const QDateTime &date, std::optional<QString> party = {})
    {
        return temp.sync([&](sql::Executor &ex) {
            std::optional<int64_t> partyId;
            if (party)
                partyId = temp.db().parties().insert(ex, PartiesChanges::insert(*party, {}));
            const int64_t v = temp.db().vouchers().insert(
                ex, VouchersChanges::insert(type, ++number, date, 0, {.partyId = partyId}));
            temp.db().voucherLines().insert(ex, VoucherLinesChanges::insert(v, item, qty, 1, qty, qty));
            return v;
        });
    }
    // A run has no voucher line: its quantity sits in a production line, where the role "output"
    // adds to the stock. It shares the number counter with move().
    int64_t run(const char *role, double qty, const QDateTime &date)
    {
        return temp.sync([&](sql::Executor &ex) {
            const int64_t v = temp.db().vouchers().insert(ex, VouchersChanges::insert("production", ++number, date, 0));
            temp.db().productionLines().insert(ex, ProductionLinesChanges::insert(v, item, role, qty));
            return v;
        });
    }
    // The clock is set before the screen is built, since the screen takes its starting period from
    // today: 15 Aug 2025 gives the year from April 2025. Call it once per host, as the destructor
    // deletes the one screen held.
    void open(int64_t itemId, const QDate &today = QDate(2025, 8, 15))
    {
        ItemStockLedgerScreen::Actions actions;
        actions.openVoucher = [this](int64_t id) { opened << id; };
        actions.openRun = [this](int64_t id) { openedRuns << id; };
        actions.close = [this] { closed = true; };
        context.fakeClock.set(QDateTime(today, QTime(9, 0)));
        screen = new ItemStockLedgerScreen(context, itemId, actions);
        screen->resize(800, 600);
        screen->show();
    }
    // The screen has no parent, so it is deleted here, before the members go and while the context
    // and database it uses still exist.
    ~LedgerHost() { delete screen; }
    QString text(const char *name) const { return child<QLabel>(screen, name)->text(); }
};

} // namespace

class ItemStockLedgerScreenTest : public QObject
{
    Q_OBJECT
private slots:
    void theYearOfTodayItsRowsAndAnotherPeriod()
    {
        LedgerHost host;
        host.move("purchase", 5, _at(2025, 3, 1));
        const int64_t sale = host.move("sale", 3, _at(2025, 4, 1));
        host.move("purchase", 8, _at(2025, 9, 2), QString("Mehta & Sons"));
        const int64_t run = host.run("output", 4, _at(2025, 10, 1));
        host.open(host.item);
        QTRY_VERIFY(host.screen->isLoaded());
        QCOMPARE(host.text("periodText"), QString("01 Apr 2025 — 31 Mar 2026"));
        QCOMPARE(host.text("itemName"), QString("Tiles"));
        // The opening stock of 10 plus the purchase of 5 in March, before the year starts, gives
        // 15. Within the year, 15 - 3 + 8 + 4 gives the closing 24.
        QCOMPARE(host.text("openingBalance"), QString("15 BOX"));
        QCOMPARE(host.text("closingBalance"), QString("24 BOX"));
        StockLedgerModel *model = host.screen->model();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(0).data().toString(), QString("INV-2"));
        QCOMPARE(model->index(1).data().toString(), QString("PUR-3"));
        QCOMPARE(model->index(0).data(StockLedgerModel::subtitleRole).toString(), QString("Cash · 01 Apr 2025"));
        QCOMPARE(model->index(0).data(StockLedgerModel::movementRole).toString(), QString("-3"));
        QVERIFY(!model->index(0).data(StockLedgerModel::inwardRole).toBool());
        QCOMPARE(model->index(0).data(StockLedgerModel::balanceRole).toString(), QString("Bal: 12"));
        QCOMPARE(model->index(1).data(StockLedgerModel::subtitleRole).toString(),
                 QString("Mehta & Sons · 02 Sep 2025"));
        QCOMPARE(model->index(1).data(StockLedgerModel::movementRole).toString(), QString("+8"));

        // Clicks go to the viewport because visualRect() answers in viewport coordinates.
        QListView *list = child<QListView>(host.screen, "stockLedgerList");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(0)).center());
        QCOMPARE(host.opened, QList<int64_t>{sale});
        // A production run's row names the run and opens it.
        QCOMPARE(model->index(2).data().toString(), QString("MFG-4"));
        QCOMPARE(model->index(2).data(StockLedgerModel::subtitleRole).toString(), QString("Production · 01 Oct 2025"));
        QCOMPARE(model->index(2).data(StockLedgerModel::balanceRole).toString(), QString("Bal: 24"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(2)).center());
        QCOMPARE(host.openedRuns, QList<int64_t>{run});
        QCOMPARE(host.opened, QList<int64_t>{sale});
        QVERIFY(testsupport::saveScreenshot(host.screen, "item_stock_ledger.png"));

        // A month without movement.
        PeriodBar *bar = host.screen->periodBar();
        QTest::mouseClick(child<QPushButton>(bar, "monthButton"), Qt::LeftButton);
        QTRY_VERIFY(host.screen->isLoaded());
        QCOMPARE(host.text("periodText"), QString("01 Aug 2025 — 31 Aug 2025"));
        QVERIFY(child<QLabel>(host.screen, "emptyText")->isVisible());
        QCOMPARE(host.text("emptyText"), QString("No movement in this period"));
        // August lies after the sale of 1 April and before the purchase of 2 September, so 15 - 3
        // = 12 stands at both ends.
        QCOMPARE(host.text("openingBalance"), QString("12 BOX"));
        QCOMPARE(host.text("closingBalance"), QString("12 BOX"));

        // A year and a range of days, the last one included.
        bar->setPickers([](const QDate &) { return std::optional<int>(2024); },
                        [](const QDate &, const QDate &) {
                            // The pickers return their answers at once, so no dialog has to be
                            // operated. Both ends of this range are the same day.
                            return std::optional<std::pair<QDate, QDate>>({QDate(2025, 4, 1), QDate(2025, 4, 1)});
                        });
        QTest::mouseClick(child<QPushButton>(bar, "fyButton"), Qt::LeftButton);
        QTRY_VERIFY(host.screen->isLoaded());
        QCOMPARE(host.screen->period(), financialYearStarting(2024));
        // The year from April 2024 holds just the March purchase: 10 + 5 = 15.
        QCOMPARE(host.text("closingBalance"), QString("15 BOX"));
        QTest::mouseClick(child<QPushButton>(bar, "dateRangeButton"), Qt::LeftButton);
        QTRY_VERIFY(host.screen->isLoaded());
        // The end of a period is exclusive. Picking 1 April as the last day therefore stores the
        // start of 2 April, which keeps the sale made at 11:00 on the 1st.
        QCOMPARE(host.screen->period().to, QDate(2025, 4, 2).startOfDay());
        QCOMPARE(host.screen->model()->rowCount(), 1);
    }

    void aFailedLoadSaysSoWithRetry()
    {
        LedgerHost host;
        // The host inserted a single item, so no row has this id and the load fails.
        host.open(4242);
        QTRY_COMPARE(host.screen->state(), Page::State::error);
        QCOMPARE(host.screen->stateText(), QString("Could not load: That item no longer exists"));
        QVERIFY(child<QPushButton>(host.screen, "retryButton")->isVisible());
        // Retry reads again (and fails the same way for an item that is gone).
        QTest::mouseClick(child<QPushButton>(host.screen, "retryButton"), Qt::LeftButton);
        QTRY_COMPARE(host.screen->state(), Page::State::error);
        QVERIFY(!host.screen->isLoaded());
    }
};

VARNELO_QTEST(ItemStockLedgerScreenTest)
#include "item_stock_ledger_screen_test.moc"
