/*
 * Exercises the business health dashboard as a user would see it: rows are written to a temporary
 * database, the real widget is shown under a fixed clock, and its labels, tints and bars are read
 * back by object name. HealthHost carries the database, the company context and the screen, so a
 * test seeds with sale(), post(), party() or setting() and then calls open(), which waits until
 * the page has settled. sale() writes vouchers and post() writes ledger entries, and neither
 * helper calls the other, so a test picks which source feeds a figure. Settings may also change
 * after open(), and the test then polls until the page has caught up.
 */
#include "core/accounting/posting.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "features/dashboard/business_health_screen.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

// 15 January: this month is January, last month December of the year before.
const QDateTime kNow(QDate(2026, 1, 15), QTime(10, 0));

// The time is 11:00, an hour later than kNow's 10:00, so _day(1, 15) would lie in the future of
// the test clock.
QDateTime _day(int m, int d, int y = 2026)
{
    return QDateTime(QDate(y, m, d), QTime(11, 0));
}

// One test's world. Seed first and call open() last, so that the first load already sees the rows.
// The lookup helpers go through screen, which stays null until open() has run.
struct HealthHost
{
    testsupport::TempDatabase temp;
    // Built from temp.db(), so it must stay declared after temp: members are initialised in
    // declaration order and destroyed in reverse.
    testsupport::TestCompanyContext context{temp.db(), kNow};
    testsupport::FakeClock &clock = context.fakeClock;
    int opened = 0;
    // Owned by the host but created late, because the constructor starts from an empty page and
    // tests seed before showing it.
    BusinessHealthScreen *screen = nullptr;
    // Last voucher number used. sale() increments it before each insert, which keeps voucher
    // numbers and item names distinct within a host.
    int64_t number = 0;

    HealthHost()
    {
        temp.sync([&](sql::Executor &ex) { ensureAccountingReady(ex, temp.db()); });
    }
    // The destructor body runs before the members are destroyed, so the screen goes while the
    // context and database it was given still exist. Deleting null is harmless when a test never
    // opened the page.
    ~HealthHost() { delete screen; }
    void setting(const char *key, const char *value)
    {
        temp.sync([&](sql::Executor &ex) { saveSetting(ex, temp.db(), QString(key), QString(value)); });
    }
    int64_t party(const char *name, std::optional<QString> gstin = {})
    {
        return temp.sync([&](sql::Executor &ex) {
            return temp.db().parties().insert(ex, PartiesChanges::insert(name, {.gstin = gstin}));
        });
    }
    // A sale of one line: its taxable value and the line's cost at the item's purchase price.
    int64_t sale(const QDateTime &date, double total, double taxable = 0, double cost = 0,
                 std::optional<int64_t> partyId = {}, double paid = 0)
    {
        return temp.sync([&](sql::Executor &ex) {
            const int64_t v = temp.db().vouchers().insert(
                ex, VouchersChanges::insert("sale", ++number, date, total, {.partyId = partyId, .amountPaid = paid}));
            if (taxable > 0) {
                const int64_t item = temp.db().items().insert(
                    ex, ItemsChanges::insert(QString("Item %1").arg(number), {.purchasePrice = cost}));
                temp.db().voucherLines().insert(ex, VoucherLinesChanges::insert(v, item, 1, taxable, taxable, taxable));
            }
            return v;
        });
    }
    // Writes one ledger entry and no voucher. Callers here pass a debit and a credit of equal
    // size, for example direct_labour 1200 against cash 1200.
    void post(const QDateTime &date, std::vector<Posting> postings)
    {
        temp.sync([&](sql::Executor &ex) { _writeEntry(ex, temp.db(), date, QString("t"), postings); });
    }
    // Has to stay void: QTRY_VERIFY returns from the enclosing function with no value when it
    // fails.
    void open()
    {
        BusinessHealthScreen::Actions actions;
        actions.openReminders = [this] { ++opened; };
        // Stands in for the year picker and answers 2024 whatever date it is offered, so a result
        // for 2024 shows that the choice came through this callback.
        actions.pickYear = [](const QDate &) { return std::optional<int>(2024); };
        screen = new BusinessHealthScreen(context, actions);
        screen->resize(1000, 1400);
        screen->show();
        QTRY_VERIFY(screen->isSettled());
    }
    // Cards are found by object name, "kpi" plus the key. Null means the card is not on the page
    // at this moment, which value() and label() turn into text so that they can be polled during a
    // rebuild.
    QFrame *card(const char *key) const
    {
        return screen->findChild<QFrame *>(QString("kpi") + key);
    }
    // "<none>" while the card is not on the page (its section still loading).
    QString value(const char *key) const
    {
        return card(key) ? card(key)->findChild<QLabel *>("kpiValue")->text() : QString("<none>");
    }
    QString label(const char *key) const
    {
        return card(key) ? card(key)->findChild<QLabel *>("kpiLabel")->text() : QString("<none>");
    }
    // Needs the card to be present. A card without a sub line gives an empty string.
    QString sub(const char *key) const
    {
        auto *l = card(key)->findChild<QLabel *>("kpiSub");
        return l ? l->text() : QString();
    }
    // Also needs the card to be present; compare value() first when the section may still be
    // loading.
    QString tint(const char *key) const { return card(key)->property("tint").toString(); }
    QString mini(const char *row, const char *part = "miniValue") const
    {
        auto *w = screen->findChild<QWidget *>(row);
        if (!w)
            return QString("<none>");
        auto *l = w->findChild<QLabel *>(part);
        return l ? l->text() : QString();
    }
    QStringList sectionTitles() const
    {
        QStringList out;
        for (QLabel *l : screen->findChildren<QLabel *>("sectionTitle"))
            out << l->text();
        return out;
    }
};

} // namespace

// Each private slot is a test with its own HealthHost, so no rows carry over between them. A slot
// ending in _data supplies the rows for the slot of the same name, which runs once per row.
class BusinessHealthScreenTest : public QObject
{
    Q_OBJECT
private slots:
    void periodsOfTheMenu()
    {
        const QDate today(2026, 1, 15);
        // Ranges are half open: they end at midnight of the day after the last one, so December
        // ends at 1 January. The extra parentheses keep the commas in the braces from splitting
        // the macro's arguments.
        QCOMPARE(BusinessHealthScreen::lastMonth(today),
                 (DateRange{QDate(2025, 12, 1).startOfDay(), QDate(2026, 1, 1).startOfDay()}));
        // The current month counts as one of the three: from 15 January the range covers November,
        // December and January.
        const DateRange quarter = BusinessHealthScreen::lastThreeMonths(today);
        QCOMPARE(quarter, (DateRange{QDate(2025, 11, 1).startOfDay(), QDate(2026, 2, 1).startOfDay()}));
        // The line shows the last included day, 31 January for an end of 1 February, and writes
        // the year once, taken from that day.
        QCOMPARE(BusinessHealthScreen::periodLine(quarter), QString("1 Nov \u2014 31 Jan 2026"));
        QCOMPARE(BusinessHealthScreen::periodLine(BusinessHealthScreen::thisMonth(QDate(2025, 4, 9))),
                 QString("1 Apr \u2014 30 Apr 2025"));
        QCOMPARE(BusinessHealthScreen::thisMonth(QDate(2025, 12, 31)).to, QDate(2026, 1, 1).startOfDay());

        HealthHost host;
        host.open();
        QCOMPARE(host.screen->findChild<QLabel *>("periodLine")->text(), QString("1 Jan \u2014 31 Jan 2026"));
        QStringList entries;
        for (QAction *a : host.screen->periodMenu()->actions())
            entries << a->text();
        QCOMPARE(entries, (QStringList{"This month", "Last month", "Last 3 months", "Financial year"}));
        // Index 2 is "Last 3 months", whose position was checked just above.
        host.screen->periodMenu()->actions()[2]->trigger();
        QCOMPARE(host.screen->period(), quarter);
        host.screen->choosePeriod("fy");
        // The clock stands in the year that began in April 2025, so 2024 can only come from the
        // pickYear callback.
        QCOMPARE(host.screen->period(), financialYearStarting(2024));
        QCOMPARE(host.screen->findChild<QLabel *>("periodLine")->text(), QString("1 Apr \u2014 31 Mar 2025"));
    }

    void aLossWithoutRevenueAndTheEmptyLists()
    {
        HealthHost host;
        host.post(_day(1, 5), {{.systemKey = QString("direct_labour"), .debit = 1200}, {.systemKey = QString("cash"), .credit = 1200}});
        host.open();
        QCOMPARE(host.value("Revenue"), QString("\u20b90.00"));
        // With no revenue to divide by, the margin reads as zero, and so does the share of revenue
        // below.
        QCOMPARE(host.value("GrossMargin"), QString("0.0%"));
        QCOMPARE(host.tint("GrossMargin"), QString("orange"));
        QCOMPARE(host.label("NetProfit"), QString("Net loss"));
        // A loss is shown as a positive amount; the label and the red tint carry the sign.
        QCOMPARE(host.value("NetProfit"), QString("\u20b91,200.00"));
        QCOMPARE(host.sub("NetProfit"), QString("0.0% of revenue"));
        QCOMPARE(host.tint("NetProfit"), QString("red"));
        QCOMPARE(host.mini("opexRow"), QString("\u20b91,200.00"));
        QCOMPARE(host.screen->findChild<QWidget *>("mostProfitable")->findChild<QLabel *>("topEmpty")->text(),
                 QString("No sales in this period"));
        // No sales anywhere: no days-to-get-paid or collection lines, no ageing block, "—" for the change.
        QCOMPARE(host.mini("dsoRow"), QString("<none>"));
        QCOMPARE(host.mini("collectionRow"), QString("<none>"));
        QVERIFY(!host.screen->findChild<QWidget *>("ageingBlock"));
        QCOMPARE(host.value("Change"), QString("\u2014"));
        QCOMPARE(host.tint("Change"), QString("grey"));
        QCOMPARE(host.screen->findChild<QWidget *>("deadStock")->findChild<QLabel *>("topTitle")->text(),
                 QString("Dead stock (no sale in 90 days)"));
        QCOMPARE(host.sectionTitles(),
                 (QStringList{"PROFIT & MARGIN", "CASH & COLLECTION", "SALES TREND", "GST & COMPLIANCE"}));
    }

    void marginsAtTheFifteenPercentLine_data()
    {
        QTest::addColumn<double>("taxable");
        QTest::addColumn<double>("cost");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tint");
        // (1000 - 850) / 1000 is exactly 15%, and the limit itself counts as green.
        QTest::newRow("exactly 15") << 1000.0 << 850.0 << "15.0%" << "green";
        // (10000 - 8504) / 10000 is 14.96%, which prints as 15.0% yet stays orange: the tint is
        // chosen from the unrounded margin.
        QTest::newRow("14.96 reads 15.0") << 10000.0 << 8504.0 << "15.0%" << "orange";
        QTest::newRow("a profit") << 1000.0 << 500.0 << "50.0%" << "green";
    }
    void marginsAtTheFifteenPercentLine()
    {
        QFETCH(double, taxable);
        QFETCH(double, cost);
        HealthHost host;
        host.sale(_day(1, 10), taxable, taxable, cost);
        host.open();
        QTEST(host.value("GrossMargin"), "shown");
        QTEST(host.tint("GrossMargin"), "tint");
        // Nothing was posted to the ledger here, so the profit comes from the sale line and its
        // item's cost.
        QCOMPARE(host.label("NetProfit"), QString("Net profit"));
        QCOMPARE(host.tint("NetProfit"), QString("green"));
    }

    void cashCollectionAndDaysToGetPaid_data()
    {
        QTest::addColumn<double>("debtors");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("verdict");
        // January has 31 days: sales of 3,100 are 100 a day.
        QTest::newRow("45.4") << 4540.0 << "45 days" << "Slow \u2014 money is sitting with customers";
        QTest::newRow("45") << 4500.0 << "45 days" << "Healthy";
    }
    void cashCollectionAndDaysToGetPaid()
    {
        QFETCH(double, debtors);
        HealthHost host;
        // A customer's bill: a sale without a party is paid in full.
        host.sale(_day(1, 3), 3100, 0, 0, host.party("Ravi"), 775);
        // The days are worked out from this debtors balance, not from the voucher's unpaid 2325,
        // which would give about 23 days.
        host.post(_day(1, 3), {{.systemKey = QString("debtors"), .debit = debtors}, {.systemKey = QString("sales"), .credit = debtors}});
        host.post(_day(1, 4), {{.systemKey = QString("cash"), .debit = 500}, {.systemKey = QString("capital"), .credit = 500}});
        host.open();
        QTEST(host.mini("dsoRow"), "days");
        QTEST(host.mini("dsoRow", "miniSub"), "verdict");
        // 775 paid of 3100 billed is 25%.
        QCOMPARE(host.mini("collectionRow"), QString("25%"));
        QCOMPARE(host.value("CashBank"), QString("\u20b9500.00"));
        QCOMPARE(host.tint("CashBank"), QString("teal"));
        QCOMPARE(host.tint("ToCollect"), QString("green"));
        QTest::mouseClick(host.card("ToCollect"), Qt::LeftButton);
        QCOMPARE(host.opened, 1);
    }

    void ageingBarsAndTheMonthComparison()
    {
        HealthHost host;
        const int64_t asha = host.party("Asha");
        // From 1 October to 15 January is 106 days, so the whole 500 lands in the last ageing bar.
        host.sale(_day(10, 1, 2025), 500, 0, 0, asha); // over 90 days old, unpaid
        host.sale(_day(12, 10, 2025), 800);            // last month
        host.sale(_day(1, 10), 800);                   // this month
        host.open();
        // 800 against 800 is no change, shown with a plus sign and in green. October's 500 lies
        // outside both months.
        QCOMPARE(host.value("Change"), QString("+0%"));
        QCOMPARE(host.tint("Change"), QString("green"));
        QWidget *block = host.screen->findChild<QWidget *>("ageingBlock");
        QVERIFY(block);
        QList<double> fractions;
        for (FractionBar *bar : block->findChildren<FractionBar *>("ageingBar"))
            fractions << bar->fraction();
        // The bars run from newest to oldest as shares of the unpaid total. The two sales without
        // a party add nothing to them.
        QCOMPARE(fractions, (QList<double>{0, 0, 0, 1}));
        auto *chart = host.screen->findChild<SalesSparkline *>("salesSparkline");
        QVERIFY(chart);
        // The chart holds 31 days ending today: index 30 is 15 January, index 25 is 10 January and
        // index 0 is 16 December. The sale of 10 December therefore falls before its first bar.
        QCOMPARE(int(chart->points().size()), 31);
        QCOMPARE(SalesSparkline::tooltipFor(chart->points().back()), QString("15 Jan\n\u20b90.00"));
        const auto heights = SalesSparkline::barHeights(chart->points());
        QCOMPARE(heights[25], 66.0); // 10 January
        // A day without sales keeps a stub of 2, while the tallest day gets 66. The all-zero case
        // below gives stubs too, with no maximum to divide by.
        QCOMPARE(heights[0], 2.0);
        QCOMPARE(SalesSparkline::barHeights({{kNow, 0, 0}, {kNow, 0, 0}}), (std::vector<double>{2, 2}));
    }

    void gstSectionAndTheRegistrationSwitch()
    {
        HealthHost host;
        const int64_t retail = host.party("Retail");
        const int64_t firm = host.party("Firm", QString("27ABCDE1234F1Z0"));
        host.sale(_day(1, 2), 100, 0, 0, retail);
        host.sale(_day(1, 3), 100, 0, 0, firm);
        // Only this entry feeds the GST figure; the two sales above serve the count of invoices
        // without a GSTIN.
        host.post(_day(1, 2), {{.systemKey = QString("cash"), .debit = 18}, {.systemKey = QString("output_igst"), .credit = 18}});
        host.setting("dead_stock_days", "30");
        host.open();
        QCOMPARE(host.label("GstPayable"), QString("GST payable"));
        QCOMPARE(host.value("GstPayable"), QString("\u20b918.00"));
        QCOMPARE(host.tint("GstPayable"), QString("orange"));
        QCOMPARE(host.mini("gstr3bRow"), QString("20 Feb"));
        // January's return falls due on 20 February: 16 days left in January plus 20 make 36.
        QCOMPARE(host.mini("gstr3bRow", "miniSub"), QString("in 36 days"));
        QCOMPARE(host.screen->findChild<QLabel *>("missingGstinTitle")->text(),
                 QString("1 invoice without a customer GSTIN"));
        QCOMPARE(host.screen->findChild<QWidget *>("deadStock")->findChild<QLabel *>("topTitle")->text(),
                 QString("Dead stock (no sale in 30 days)"));

        // The business turns to the composition scheme while the page is open.
        host.setting("gst_registration_type", "composition");
        host.setting("composition_rate", "1");
        QTRY_VERIFY(host.sectionTitles().contains("COMPOSITION SCHEME (CMP-08 ESTIMATE)"));
        // Each saved setting rebuilds the section: wait for the one that carries the rate.
        QTRY_COMPARE(host.value("CompositionRate"), QString("1%"));
        QVERIFY(!host.card("GstPayable"));
        QCOMPARE(host.label("CompositionRate"), QString("Trader / Manufacturer rate"));
        host.setting("composition_rate", "1.5");
        // A whole rate prints without decimals and a fractional one with two, so 1 gives "1%" and
        // 1.5 gives "1.50%".
        QTRY_COMPARE(host.value("CompositionRate"), QString("1.50%"));
    }

    void compositionEstimate()
    {
        HealthHost host;
        // Saved before open(), so the composition section is there on the first load and needs no
        // polling.
        host.setting("gst_registration_type", "composition");
        host.setting("composition_rate", "1");
        host.sale(_day(1, 5), 200000, 200000, 0);
        host.open();
        QCOMPARE(host.value("Turnover"), QString("\u20b92,00,000.00"));
        // 1% of the 2,00,000 turnover is 2,000. Amounts use Indian digit grouping.
        QCOMPARE(host.value("EstLiability"), QString("\u20b92,000.00"));
        QCOMPARE(host.tint("EstLiability"), QString("orange"));
        QVERIFY(host.screen->findChild<QLabel *>("compositionNote")->text().startsWith("Reference figure only"));
    }

    void manyInvoicesWithoutGstinAndACreditCarriedForward()
    {
        HealthHost host;
        const int64_t retail = host.party("Retail");
        for (int i = 0; i < 3; ++i)
            host.sale(_day(1, 2 + i), 100, 0, 0, retail);
        // Input tax of 50 with no output tax leaves a credit. It is shown as a positive amount,
        // and the label and green tint tell it from tax payable.
        host.post(_day(1, 2), {{.systemKey = QString("input_cgst"), .debit = 50}, {.systemKey = QString("cash"), .credit = 50}});
        host.open();
        QCOMPARE(host.screen->findChild<QLabel *>("missingGstinTitle")->text(),
                 QString("3 invoices without a customer GSTIN"));
        QCOMPARE(host.label("GstPayable"), QString("Credit c/f"));
        QCOMPARE(host.value("GstPayable"), QString("\u20b950.00"));
        QCOMPARE(host.tint("GstPayable"), QString("green"));
    }

    // A section's figure that cannot be read is no zero: the page says why with Retry in its place, and Retry
    // reads every section again once the books can be read.
    void aFigureThatCannotBeReadShowsWhyWithRetry()
    {
        HealthHost host;
        // Renaming the table makes queries on vouchers fail while keeping its contents for the
        // second half of the test.
        host.temp.sync([](sql::Executor &ex) { ex.execute("ALTER TABLE vouchers RENAME TO vouchers_gone"); });
        // Built by hand because open() waits for a settled page, whereas an error is expected
        // here. Storing it in the host still leaves the deletion to the destructor.
        host.screen = new BusinessHealthScreen(host.context, {});
        host.screen->show();
        QTRY_COMPARE(host.screen->state(), Page::State::error);
        QVERIFY2(host.screen->stateText().startsWith("Could not load: "), qPrintable(host.screen->stateText()));
        // The message must not expose the text of the failed query.
        QVERIFY(!host.screen->stateText().contains("SELECT"));
        auto *retry = host.screen->findChild<QPushButton *>("retryButton");
        QVERIFY(retry->isVisible());

        // The table has to be back before the click, since Retry starts reading at once.
        host.temp.sync([](sql::Executor &ex) { ex.execute("ALTER TABLE vouchers_gone RENAME TO vouchers"); });
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY(host.screen->isSettled());
        QCOMPARE(host.screen->state(), Page::State::content);
        QCOMPARE(host.value("Revenue"), QString("\u20b90.00"));
    }
};

// A Q_OBJECT class declared in a .cpp needs its generated moc code included in the same file,
// after the class definition.
VARNELO_QTEST(BusinessHealthScreenTest)
#include "business_health_screen_test.moc"
