/*
 * Drives the dashboard and the screens reached from it inside a real company window, over a
 * temporary database and a clock the tests move by hand. A test builds an Office, fills its books
 * if it needs data, then calls showHome, which creates the home screen and waits for the settings.
 * From there it writes to the database or opens a route, and reads the result from labels, models
 * or the navigator's top screen. Screens refresh some time after a write, so most checks poll with
 * the QTRY macros instead of comparing once.
 */
#include "app/company_scope.h"
#include "app/navigator.h"
#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "data/database/accounting/account_queries_worker.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/reports/kpi_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/items/item_group_queries_worker.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/tables/accounts_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "features/common/message_bar.h"
#include "features/dashboard/business_health_screen.h"
#include "features/dashboard/dashboard_figures.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/dashboard/global_search_screen.h"
#include "features/reports/ageing_tab.h"
#include "features/reports/reports_screen.h"
#include "features/reports/stock_tab.h"
#include "features/reports/tally_export_tab.h"
#include "features/vouchers/transactions_screen.h"
#include "services/auth/current_user.h"
#include "services/company/company_manager.h"
#include "support/child_widget.h"
#include "support/company_window.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_launcher.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/temp_database.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// The books and the expected day ranges are counted from this instant. Late morning leaves room
// for a sale an hour or a minute earlier that still falls on the same day.
const QDateTime kNow(QDate(2026, 1, 15), QTime(11, 30));

// An owner's company window with its navigator and home screen, over small books: three parties, a few items
// in two groups, sales of the last five weeks (some unpaid), a purchase owed and cash in hand.
struct Office : testsupport::CompanyWindow
{
    // The window starts without a base page because showHome puts the dashboard on the stack
    // itself.
    Office() : CompanyWindow({.now = kNow, .displayName = "Asha Rao", .basePage = false}) {}

    // Call this before showHome when a test needs data, so the dashboard loads over finished
    // books. The accounts must be made ready first: the vouchers are posted to them, and the two
    // journal entries look them up by system key or by type.
    void fill()
    {
        AppDatabase &d = db();
        d.runSync([&](sql::Executor &ex) {
            ensureAccountingReady(ex, d);
            saveSetting(ex, d, "business_name", "Mehta & Sons");
            const QString food = upsertItemGroup(ex, d, clock, std::nullopt, "Food & Grocery");
            // Moves the clock on so that the two groups, and then the items, are not saved at the
            // same instant.
            clock.advanceMs(1);
            const QString wear = upsertItemGroup(ex, d, clock, std::nullopt, "Garments");
            clock.advanceMs(1);
            // Returns the new id so that later vouchers can refer to the item. The figures cover
            // different stock states: rice opens at 40 under a minimum of 50, dal has a fractional
            // quantity, oil opens below zero, and the items passed nullopt have no minimum at all.
            const auto item = [&](const char *name, const char *unit, double opening, double cost,
                                  std::optional<double> min, const QString &group) {
                const int64_t id = d.items().insert(
                    ex, ItemsChanges::insert(name, {.unit = QString(unit), .purchasePrice = cost,
                                                      .openingStock = opening, .minStock = min}));
                setItemGroup(ex, d, id, group);
                return id;
            };
            rice = item("Basmati Rice 5 kg", "BAG", 40, 420, 50.0, food);
            const int64_t dal = item("Toor Dal", "kg", 1234.5, 95, std::nullopt, food);
            item("Sunflower Oil 1 L", "PCS", -2, 140, std::nullopt, food);
            const int64_t shirt = item("Cotton Shirt", "PCS", 60, 350, 10.0, wear);
            item("Old Stock Blazers", "PCS", 12, 1800, std::nullopt, wear);
            asha = d.parties().insert(ex, PartiesChanges::insert("Asha Traders", {.phone = QString("98450 12345"),
                                                                                   .type = QString("customer")}));
            const int64_t ravi = d.parties().insert(
                ex, PartiesChanges::insert("Ravi & Co", {.gstin = QString("29ABCDE1234F1ZW"), .type = QString("customer")}));
            const int64_t mill = d.parties().insert(ex, PartiesChanges::insert("Kaveri Mills", {.type = QString("supplier")}));
            int64_t number = 0;
            // Writes a one-line voucher at 5% tax. The 0.05 here and the gstRate of 5.0 on the
            // line must agree, and the tax is split equally into cgst and sgst. Two bags at 520
            // give a taxable 1040, tax 52 (26 and 26) and a total of 1092. Sales and purchases
            // share one running number.
            const auto voucher = [&](const char *type, const QDateTime &date, std::optional<int64_t> party, int64_t itemId,
                                     double qty, double rate, double paid) {
                const double taxable = qty * rate, tax = taxable * 0.05;
                const int64_t v = d.vouchers().insert(
                    ex, VouchersChanges::insert(type, ++number, date, taxable + tax,
                                                  {.partyId = party, .subtotal = taxable, .taxAmount = tax,
                                                   .amountPaid = paid}));
                auto line = VoucherLinesChanges::insert(v, itemId, qty, rate, taxable, taxable + tax);
                line.gstRate = 5.0;
                line.cgst = tax / 2;
                line.sgst = tax / 2;
                d.voucherLines().insert(ex, line);
                // Posting comes last, once both the header and its line are stored under this
                // voucher id.
                postVoucher(ex, d, v);
            };
            // Goes from the oldest day to today, so voucher numbers rise with the date. Taking off
            // an hour puts each sale at 10:30, which keeps the one for day 0 in the past. The
            // three remainders make the sales overlap on some days and leave others empty; the
            // loop writes 12 rice, 9 shirt and 7 dal sales.
            for (int day = 34; day >= 0; --day) {
                const QDateTime when = kNow.addDays(-day).addSecs(-3600);
                // Odd days are unpaid and even days pay 1092, which settles a sale of two bags
                // only. Day 0 sells 2 and is paid in full; day 6 sells 3 for 1638, so 546 stays
                // due; day 33 sells 5 for 2730 and owes it all.
                if (day % 3 == 0)
                    voucher("sale", when, asha, rice, 2 + day % 5, 520, day % 2 ? 0 : 1092);
                if (day % 4 == 1)
                    voucher("sale", when, ravi, shirt, 3, 499, 0);
                // A sale with no party is paid in full: 10 at 120 is 1200, plus 60 tax makes 1260,
                // so no due is left without a name to collect it from.
                if (day % 5 == 2)
                    voucher("sale", when, std::nullopt, dal, 10, 120, 1260);
            }
            // Lies far outside the five weeks above, so the ageing figures also get an old unpaid
            // bill, of 5239.50.
            voucher("sale", kNow.addDays(-120), ravi, shirt, 10, 499, 0);
            // Totals 13230 with tax, of which 5000 is paid. The 8230 left over gives the payable
            // side of the ageing tab something to show.
            voucher("purchase", kNow.addDays(-40), mill, rice, 30, 420, 5000);
            // Debits and credits are equal in both entries. Cash gets 85000 of capital here and
            // pays 12000 of rent below.
            _writeEntry(ex, d, kNow.addDays(-60), QString("Capital"),
                        {{.systemKey = QString("cash"), .debit = 85000}, {.systemKey = QString("capital"), .credit = 85000}});
            _writeEntry(ex, d, kNow.addDays(-10), QString("Shop rent"),
                        {{.systemKey = QString("cash"), .credit = 12000}, {.accountId = rentAccount(ex), .debit = 12000}});
        });
    }
    // Picks the lowest-numbered expense account that has no system key, since such an account can
    // be reached only by its id. The accounts must already exist: without a matching row there is
    // no integer for std::get to take, and it throws.
    int64_t rentAccount(sql::Executor &ex)
    {
        return std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE type = 'expense' AND system_key IS NULL "
                                           "ORDER BY id LIMIT 1"));
    }
    // The stack becomes the parent of the new screen. A second call makes another screen and
    // overwrites the pointer, so the caller has to remove and delete the old one first, as the
    // screenshot loop does. Waiting for the settings keeps tests from reading figures before the
    // company's settings are in.
    void showHome()
    {
        home = new DashboardScreen(*scope, *navigator);
        stack->addWidget(home);
        window.resize(1366, 860);
        window.show();
        testsupport::waitUntil([this] { return scope->settingsLoaded(); });
    }
    // Gives null both when nothing is open and when the top screen is of another type, so callers
    // check the result before using it.
    template <class W> W *top() const { return qobject_cast<W *>(navigator->top()); }
    // Reads the id from a dynamic property, so a test can recognise a screen without knowing its
    // class. With nothing open the result is an empty string.
    QString topId() const { return navigator->top() ? navigator->top()->property("screenId").toString() : QString(); }
    DashboardScreen *home = nullptr;
    int64_t rice = 0, asha = 0;
};

using testsupport::child;

} // namespace

// Each slot builds its own Office, so books, clock and open screens do not carry over from one
// test to the next.
class FiguresFlowTest : public QObject
{
    Q_OBJECT
private slots:
    // The home screen's figures follow a sale saved elsewhere, and a day of the trend opens the day book on
    // that day's sales.
    void homeFiguresAndTheDayBook()
    {
        Office office;
        office.showHome();
        QTRY_COMPARE(child<QLabel>(office.home, "salesTodayCardValue")->text(), QString("\u20b90.00"));
        office.db().runSync([&](sql::Executor &ex) {
            office.db().vouchers().insert(ex, VouchersChanges::insert("sale", 1, kNow.addSecs(-60), 1250));
            office.db().vouchers().insert(ex, VouchersChanges::insert("sale", 2, kNow.addDays(1), 999)); // dated ahead
        });
        // Only the sale from a minute ago counts. If the one dated tomorrow leaked in, the card
        // would read 2,249.00.
        QTRY_COMPARE(child<QLabel>(office.home, "salesTodayCardValue")->text(), QString("\u20b91,250.00"));

        // A bank account added with an opening balance shows in Cash & Bank at once, with no voucher saved.
        const CashPosition before =
            office.db().runSync([&](sql::Executor &ex) { return cashPosition(ex, office.db()); });
        // The card must settle on the starting position first; otherwise the later check could not
        // tell the new 50000 from a refresh still under way.
        QTRY_COMPARE(child<QLabel>(office.home, "cashBankCardValue")->text(), inr(before.cash + before.bank));
        office.db().runSync([&](sql::Executor &ex) {
            AccountsChanges bank = AccountsChanges::insert("1106", "SBI Savings", "asset");
            bank.isBankAccount = true;
            bank.openingBalance = 50000;
            return upsertAccount(ex, office.db(), bank);
        });
        QTRY_COMPARE(child<QLabel>(office.home, "cashBankCardValue")->text(), inr(before.cash + before.bank + 50000));
        auto *trend = office.home->findChild<SalesTrendCard *>();
        QVERIFY(trend);
        QTRY_COMPARE(trend->chart()->points().back().total, 1250.0);
        // Index 6 is today, the same day as the chart's last point, which was just checked to
        // total 1250.
        trend->openDay(6);
        QCOMPARE(office.topId(), QString("transactions"));
        auto *dayBook = office.top<TransactionsScreen>();
        QVERIFY(dayBook);
        QCOMPARE(dayBook->type(), std::optional<QString>("sale"));
        // The range runs from midnight to the next midnight, so its end is the start of 16 January
        // and not the last second of the 15th.
        QCOMPARE(dayBook->range(),
                 std::optional<DateRange>({QDateTime(QDate(2026, 1, 15), QTime(0, 0)), QDateTime(QDate(2026, 1, 16), QTime(0, 0))}));

        // The next day the home screen's next rebuild counts that day's sales.
        office.navigator->closeAll();
        office.clock.set(kNow.addDays(1));
        // Nothing in the database changes here, so the new width is what makes the screen rebuild
        // and read the clock again. Now the 999 sale is today's and the 1250 one is yesterday's.
        office.window.resize(800, 860);
        QTRY_COMPARE(child<QLabel>(office.home, "salesTodayCardValue")->text(), QString("\u20b9999.00"));
    }

    // The reports screen's stock, ageing and Tally tabs are the real ones, and their rows open the item's stock
    // ledger and the party's page.
    void reportTabsLeadToTheirScreens()
    {
        Office office;
        office.fill();
        office.showHome();
        office.navigator->open(route::Reports{});
        // findChild looks only at descendants, never at the object it is called on. The fallback
        // covers the case where the top screen is itself the one wanted.
        auto *reports = office.navigator->top()->findChild<ReportsScreen *>();
        if (!reports)
            reports = office.top<ReportsScreen>();
        QVERIFY(reports);

        reports->showTab(ReportTab::stock);
        // The cast gives null for any other widget, so the check after it proves that the tab
        // holds the real stock screen.
        auto *stock = qobject_cast<StockTab *>(reports->content(ReportTab::stock));
        QVERIFY(stock);
        // Row 0 has no place on screen until the rows are loaded, and the click below needs its
        // rectangle.
        QTRY_VERIFY(stock->isLoaded());
        QListView *list = stock->list();
        // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
        // list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(stock->model()->index(0)).center());
        QTRY_COMPARE(office.topId(), QString("item_stock_ledger"));
        office.navigator->close(office.navigator->top());

        reports->showTab(ReportTab::ageing);
        auto *ageing = qobject_cast<AgeingTab *>(reports->content(ReportTab::ageing));
        QVERIFY(ageing);
        QTRY_VERIFY(ageing->receivable()->isLoaded());
        // Rows exist here because fill leaves sales to both customers unpaid.
        QListView *bills = ageing->receivable()->list();
        QTest::mouseClick(bills->viewport(), Qt::LeftButton, {},
                          bills->visualRect(ageing->receivable()->model()->index(0)).center());
        QTRY_COMPARE(office.topId(), QString("party_detail"));
        office.navigator->close(office.navigator->top());

        reports->showTab(ReportTab::tallyExport);
        QVERIFY(qobject_cast<TallyExportTab *>(reports->content(ReportTab::tallyExport)));
    }

    void healthAndSearchOpenFromTheirIds()
    {
        Office office;
        office.fill();
        office.showHome();
        office.navigator->open(route::BusinessHealth{});
        auto *health = office.navigator->top()->findChild<BusinessHealthScreen *>();
        if (!health)
            health = office.top<BusinessHealthScreen>();
        QVERIFY(health);
        QTRY_VERIFY(health->isSettled());
        QTest::mouseClick(child<QWidget>(health, "kpiToCollect"), Qt::LeftButton);
        // Compared once, without polling: the click has to open the reminders before it returns.
        QCOMPARE(office.topId(), QString("reminders"));
        office.navigator->closeAll();

        office.navigator->open(route::Search{});
        auto *search = office.navigator->top()->findChild<GlobalSearchScreen *>();
        if (!search)
            search = office.top<GlobalSearchScreen>();
        QVERIFY(search);
        QCOMPARE(search->field()->text(), QString());
        search->field()->setText("asha");
        // The row count is part of the wait, so a settled state left from before the text was set
        // does not end it early. The lower-case text must still find "Asha Traders", and row 1 is
        // the one that opens the party.
        QTRY_VERIFY(search->isSettled() && search->model()->rowCount() == 2);
        search->activate(1);
        QTRY_COMPARE(office.topId(), QString("party_detail"));
    }

    // Screenshots for looking at the screens: set VARNELO_SCREENSHOT_DIR to a folder to have them written.
    void screenshots()
    {
        const QString dir = testsupport::screenshotDir();
        if (dir.isEmpty())
            QSKIP("VARNELO_SCREENSHOT_DIR is not set");
        Office office;
        office.fill();
        testsupport::ScreenshotLooks looks;
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            // The look is chosen before showHome, so each home screen is built under the
            // brightness it is shot in.
            looks.use(brightness);
            const QString tone = testsupport::ScreenshotLooks::name(brightness);
            office.showHome();
            for (int width : {1366, 800}) {
                office.window.resize(width, 860);
                // Waits for the database work to settle, then names the file from the screen, the
                // tone and the width, such as a home shot ending in _800.png. QVERIFY returns from
                // the lambda only, so after a failed save the remaining shots are still tried.
                const auto shoot = [&](const QString &name) {
                    testsupport::settle(office.db());
                    QVERIFY(testsupport::saveScreenshot(&office.window,
                                                        QStringLiteral("%1_%2_%3.png").arg(name, tone).arg(width)));
                };
                auto *trend = office.home->findChild<SalesTrendCard *>();
                QTRY_VERIFY(trend && trend->isLoaded());
                QTRY_VERIFY(office.home->findChild<AgeingCard *>()->isLoaded());
                trend->chart()->select(4);
                shoot("home");
                child<QToolButton>(trend, "barModeButton")->click();
                shoot("home_bars");
                // Back to the line chart, because the same card is shot again at the next width.
                child<QToolButton>(trend, "lineModeButton")->click();

                office.navigator->open(route::BusinessHealth{});
                auto *health = office.navigator->top()->findChild<BusinessHealthScreen *>();
                if (!health)
                    health = office.top<BusinessHealthScreen>();
                QTRY_VERIFY(health->isSettled());
                shoot("health");
                auto *healthScroll = child<QScrollArea>(health, "healthScroll");
                // The scroll range depends on the laid-out content, so it is read after the screen
                // has settled and at the current width.
                healthScroll->verticalScrollBar()->setValue(healthScroll->verticalScrollBar()->maximum() / 2);
                shoot("health_middle");
                healthScroll->verticalScrollBar()->setValue(healthScroll->verticalScrollBar()->maximum());
                shoot("health_end");
                office.navigator->closeAll();

                office.navigator->open(route::Search{});
                auto *search = office.navigator->top()->findChild<GlobalSearchScreen *>();
                if (!search)
                    search = office.top<GlobalSearchScreen>();
                shoot("search_empty");
                search->field()->setText("a");
                QTRY_VERIFY(search->isSettled() && search->model()->rowCount() > 0);
                shoot("search");
                office.navigator->closeAll();

                office.navigator->open(route::Reports{});
                auto *reports = office.navigator->top()->findChild<ReportsScreen *>();
                if (!reports)
                    reports = office.top<ReportsScreen>();
                reports->showTab(ReportTab::stock);
                auto *stock = qobject_cast<StockTab *>(reports->content(ReportTab::stock));
                QTRY_VERIFY(stock->isLoaded());
                shoot("stock_tab");
                stock->setByGroup(true);
                // The first group exists because fill creates two and gives each of them items.
                stock->groupTree()->topLevelItem(0)->setExpanded(true);
                shoot("stock_tab_groups");
                reports->showTab(ReportTab::ageing);
                auto *ageing = qobject_cast<AgeingTab *>(reports->content(ReportTab::ageing));
                QTRY_VERIFY(ageing->receivable()->isLoaded());
                shoot("ageing_tab");
                // Index 1 is the payable page, which is waited for separately from the receivable
                // one.
                ageing->tabBar()->setCurrentIndex(1);
                QTRY_VERIFY(ageing->payable()->isLoaded());
                shoot("ageing_tab_payable");
                reports->showTab(ReportTab::tallyExport);
                shoot("tally_tab");
                office.navigator->closeAll();
            }
            // removeWidget takes the page off the stack without deleting it, so it is deleted by
            // hand before the next brightness builds a new one.
            office.stack->removeWidget(office.home);
            delete office.home;
            office.home = nullptr;
        }
    }
};

VARNELO_QTEST(FiguresFlowTest)
#include "figures_flow_test.moc"
