/*
 * Checks the summary cards of the home screen and the search over parties and items, against small
 * books kept in a temporary database. Some checks call formatting and geometry functions directly;
 * the others insert the rows they need, show a widget and wait until it reports that its reading
 * is done before they look up labels by object name. Without that wait a check would read a widget
 * that is not filled yet. Sales are dated relative to one fixed moment, which the fake clock also
 * gives to the cards.
 */
#include "data/database/store/app_database.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "features/dashboard/dashboard_figures.h"
#include "features/dashboard/global_search_screen.h"
#include "features/common/report_rows.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

const QDateTime kNow(QDate(2025, 6, 10), QTime(15, 0));

// The order of the members matters: context is built from temp.db(), and clock refers to an object
// inside context, so temp has to come before context and context before clock.
struct Books
{
    testsupport::TempDatabase temp;
    testsupport::TestCompanyContext context{temp.db(), kNow};
    testsupport::FakeClock &clock = context.fakeClock;
    // sale() raises this before use, so the first voucher of each Books is number 1 and no two
    // sales share a number.
    int64_t number = 0;

    // Returns the id of the new row, which sale() accepts as partyId. The type is fixed to
    // customer, and the search shows that word under a party that has no phone.
    int64_t party(const char *name, std::optional<QString> phone = {})
    {
        return temp.sync([&](sql::Executor &ex) {
            return temp.db().parties().insert(ex, PartiesChanges::insert(name, {.phone = phone, .type = QString("customer")}));
        });
    }
    // A sale without partyId is tied to no party. A cancelled sale is still a stored row, which
    // lets a test show that it does not count.
    void sale(const QDateTime &date, double total, std::optional<int64_t> partyId = {}, const char *status = "active")
    {
        temp.sync([&](sql::Executor &ex) {
            temp.db().vouchers().insert(
                ex, VouchersChanges::insert("sale", ++number, date, total, {.partyId = partyId, .status = QString(status)}));
        });
    }
    void item(const char *name, const char *unit, double opening)
    {
        temp.sync([&](sql::Executor &ex) {
            temp.db().items().insert(ex, ItemsChanges::insert(name, {.unit = QString(unit), .openingStock = opening}));
        });
    }
};

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. Because the class is declared in a .cpp file, the .moc include has to stay
// below it.
class DashboardFiguresTest : public QObject
{
    Q_OBJECT
private slots:
    // The unit is chosen before rounding: 9999999 is below a crore, so it is divided by 100000 and
    // 99.99999 is rounded to 100.0L. 125000 gives exactly 1.25, which tells rounding half up (1.3)
    // from rounding half to even (1.2). Below a lakh the amount is written in full.
    void compactRupees_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("crore") << 12345678.0 << "\u20b91.2Cr";
        QTest::newRow("exactly a crore") << 10000000.0 << "\u20b91.0Cr";
        QTest::newRow("just under a crore") << 9999999.0 << "\u20b9100.0L";
        QTest::newRow("lakh") << 250000.0 << "\u20b92.5L";
        QTest::newRow("half up") << 125000.0 << "\u20b91.3L";
        QTest::newRow("thousands") << 99999.0 << "\u20b999,999.00";
        QTest::newRow("zero") << 0.0 << "\u20b90.00";
    }
    void compactRupees()
    {
        QFETCH(double, amount);
        QTEST(compactInr(amount), "text");
    }

    void donutArcs()
    {
        // The four amounts vary while labels and counts stay fixed, since the arcs are expected to
        // depend on the amounts alone.
        const auto buckets = [](double a, double b, double c, double d) {
            return std::vector<AgeingBucket>{{"0-30 days", a, 1}, {"31-60 days", b, 1}, {"61-90 days", c, 1}, {"90+ days", d, 1}};
        };
        using Arc = AgeingDonut::Arc;
        // Each arc is bucket index, start and sweep in degrees. Of a total of 400, 100 takes 90
        // degrees and 200 takes 180. The empty third bucket gives no arc, yet the last one keeps
        // index 3, so an arc still points to its own bucket.
        QCOMPARE(AgeingDonut::arcs(buckets(100, 100, 0, 200)),
                 (std::vector<Arc>{{0, 0, 90}, {1, 90, 90}, {3, 180, 180}}));
        QCOMPARE(AgeingDonut::arcs(buckets(0, 0, 50, 0)), (std::vector<Arc>{{2, 0, 360}}));
        QVERIFY(AgeingDonut::arcs(buckets(0, 0, 0, 0)).empty());
        QCOMPARE(AgeingDonut::strokeWidth(108), 0.22 * 108);
        // The stroke for size 100 is 22 wide, and (100 - 22) / 2 = 39 keeps its outer edge inside
        // the square.
        QCOMPARE(AgeingDonut::radius(100), 39.0);
    }

    void ageingCardLegendAndNothingOutstanding()
    {
        Books books;
        AgeingCard empty(books.temp.db(), books.clock, {30, 60, 90});
        empty.show();
        empty.reload();
        QTRY_VERIFY(empty.isLoaded());
        QVERIFY(empty.findChild<QLabel *>("nothingOutstanding")->isVisible());

        books.sale(kNow.addDays(-20), 1500000, books.party("Asha"));
        // The limits differ from those above so that the labels must come from them: each range
        // starts one day after the previous limit. A sale 20 days old falls in 16-45 here, whereas
        // limits of 30, 60 and 90 would put it in the first range.
        AgeingCard card(books.temp.db(), books.clock, {15, 45, 60});
        card.resize(500, 200);
        card.show();
        card.reload();
        QTRY_VERIFY(card.isLoaded());
        QCOMPARE(card.findChild<QLabel *>("ageingTotal")->text(), QString("\u20b915.0L"));
        QStringList legend;
        for (int i = 0; i < 4; ++i)
            legend << card.findChild<QLabel *>(QString("legendLabel%1").arg(i))->text() + " " +
                          card.findChild<QLabel *>(QString("legendAmount%1").arg(i))->text();
        QCOMPARE(legend, (QStringList{"0-15 days \u20b90.00", "16-45 days \u20b915,00,000.00", "46-60 days \u20b90.00",
                                      "60+ days \u20b90.00"}));
    }

    void salesTrend()
    {
        Books books;
        // Both sales fall on 7 June, one minute apart, and must add up to 2 invoices and 1200.
        books.sale(kNow.addDays(-3), 500);
        books.sale(kNow.addDays(-3).addSecs(60), 700);
        books.sale(kNow.addSecs(-3600), 100);
        books.sale(kNow.addDays(-1), 900, std::nullopt, "cancelled");
        QList<std::pair<QDateTime, QDateTime>> opened;
        SalesTrendCard card(books.temp.db(), books.clock,
                            [&](const QDateTime &from, const QDateTime &to) { opened << std::make_pair(from, to); });
        card.resize(600, 260);
        card.show();
        card.reload();
        QTRY_VERIFY(card.isLoaded());
        SalesTrendChart *chart = card.chart();
        QVERIFY(chart->isVisible());
        QCOMPARE(chart->labels(), (QStringList{"4 Jun", "5 Jun", "6 Jun", "7 Jun", "8 Jun", "9 Jun", "10 Jun"}));
        // A point sits in the middle of its day's column: (3 + 0.5) * 700 / 7 = 350. The highest
        // value lies 6 below the top and zero lies 6 above the bottom, at 94 of 100.
        QCOMPARE(chart->linePoint(3, 7, 1200, 1200, 700, 100), QPointF(350, 6));
        QCOMPARE(chart->linePoint(0, 7, 0, 1200, 700, 100), QPointF(50, 94));
        QCOMPARE(SalesTrendChart::barHeight(1200, 1200), 90.0);
        // A day without sales still gets a low bar, and a week whose highest value is 0 avoids a
        // division by zero.
        QCOMPARE(SalesTrendChart::barHeight(0, 1200), 6.0);
        QCOMPARE(SalesTrendChart::barHeight(0, 0), 4.0);

        // Pointing at a day shows its strip; leaving keeps it.
        QVERIFY(!card.findChild<QWidget *>("dayStrip")->isVisible());
        // Five pixels inside the left edge of the fourth of seven columns, which is index 3, 7
        // June.
        const int x = chart->width() * 3 / 7 + 5;
        QTest::mouseMove(chart, QPoint(x, 40));
        QTRY_COMPARE(chart->selected(), std::optional<int>(3));
        QVERIFY(card.findChild<QWidget *>("dayStrip")->isVisible());
        QCOMPARE(card.findChild<QLabel *>("dayStripText")->accessibleName(),
                 QString("Sales on 07 Jun 2025: 2 invoices, \u20b91,200.00"));
        QCOMPARE(SalesTrendCard::stripText({kNow, 5, 1}), QString("Sales on 10 Jun 2025: 1 invoice, \u20b95.00"));
        QCOMPARE(SalesTrendCard::stripText({kNow, 0, 0}), QString("Sales on 10 Jun 2025: 0 invoices, \u20b90.00"));

        // Switching to bars keeps the day; a click opens the day book on that day's sales.
        card.findChild<QToolButton *>("barModeButton")->click();
        QCOMPARE(chart->mode(), SalesTrendChart::Mode::bar);
        QCOMPARE(chart->selected(), std::optional<int>(3));
        QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(x, 40));
        QCOMPARE(opened.size(), 1);
        // The callback receives the whole day, from midnight to the next midnight, not the times
        // of the sales.
        QCOMPARE(opened[0].first, QDateTime(QDate(2025, 6, 7), QTime(0, 0)));
        QCOMPARE(opened[0].second, QDateTime(QDate(2025, 6, 8), QTime(0, 0)));
    }

    void noSalesInTheWeek()
    {
        Books books;
        books.sale(kNow.addDays(-1), 900, std::nullopt, "cancelled");
        SalesTrendCard card(books.temp.db(), books.clock, {});
        card.show();
        card.reload();
        QTRY_VERIFY(card.isLoaded());
        QVERIFY(card.findChild<QLabel *>("noSalesText")->isVisible());
        QCOMPARE(card.findChild<QLabel *>("noSalesText")->text(), QString("No sales in the last 7 days"));
    }

    void globalSearch()
    {
        Books books;
        books.party("Ram Traders", QString("98450 12345"));
        books.party("Shriram Stores");
        // The name holds a quote and a single backslash; the doubled one is only C++ escaping.
        books.party("Mc'Neil \\ Sons");
        books.party("axb");
        books.item("RAM 8GB", "pcs", 2.5);
        books.item("axb", "pcs", 1);
        QList<QString> parties;
        QList<int64_t> items;
        GlobalSearchScreen screen(
            books.context, QString(),
            {.openParty = [&](const Party &p) { parties << p.name; }, .openItem = [&](int64_t id) { items << id; }});
        screen.resize(600, 500);
        screen.show();
        QVERIFY(screen.findChild<QLabel *>("searchHint")->isVisible());
        QCOMPARE(screen.field()->placeholderText(), QString("Search parties and items\u2026"));
        // Writes each row as title|subtitle. A heading has an empty subtitle, so it ends in a bare
        // bar.
        const auto shown = [&] {
            QStringList out;
            const SearchResultModel *m = screen.model();
            for (int i = 0; i < m->rowCount(); ++i)
                out << m->index(i).data().toString() + "|" + m->index(i).data(reportrows::subtitleRole).toString();
            return out;
        };
        // Blanks alone are no search, so the hint stays.
        QTest::keyClicks(screen.field(), "   ");
        QVERIFY(screen.findChild<QLabel *>("searchHint")->isVisible());
        screen.field()->setText(" ram ");
        QTRY_VERIFY(screen.isSettled() && screen.model()->rowCount() > 0);
        QCOMPARE(shown(), (QStringList{"Parties|", "Ram Traders|98450 12345", "Shriram Stores|customer", "Items|",
                                       "RAM 8GB|Stock: 2.5 pcs"}));
        // Rows are counted with the headings: row 2 is the second party and row 4 the only item,
        // below the heading at row 3.
        screen.activate(2);
        QCOMPARE(parties, QList<QString>{"Shriram Stores"});
        screen.activate(4);
        QCOMPARE(items.size(), 1);

        // "_" is a wildcard for parties only; a quote or a backslash is plain text.
        screen.field()->setText("a_b");
        QTRY_VERIFY(screen.isSettled() && screen.model()->rowCount() > 0);
        QCOMPARE(shown(), (QStringList{"Parties|", "axb|customer"}));
        screen.field()->setText("c'neil \\");
        QTRY_VERIFY(screen.isSettled() && screen.model()->rowCount() > 0);
        QCOMPARE(shown(), (QStringList{"Parties|", "Mc'Neil \\ Sons|customer"}));

        // A party added elsewhere shows at once.
        books.party("Mc'Neil \\ Junior");
        QTRY_COMPARE(screen.model()->rowCount(), 3);
    }

    // A search that cannot be read says why with Retry in place of the results; Retry searches again once the
    // books can be read.
    void aSearchThatCannotBeReadSaysWhy()
    {
        Books books;
        books.party("Ram Traders");
        // Renaming the table makes the party query fail while the database itself stays open, and
        // renaming it back undoes the failure without losing rows.
        books.temp.sync([](sql::Executor &ex) { ex.execute("ALTER TABLE parties RENAME TO parties_gone"); });
        GlobalSearchScreen screen(books.context, QString("ram"), {});
        screen.show();
        QTRY_COMPARE(screen.state(), Page::State::error);
        QVERIFY2(screen.stateText().startsWith("Could not load: "), qPrintable(screen.stateText()));

        books.temp.sync([](sql::Executor &ex) { ex.execute("ALTER TABLE parties_gone RENAME TO parties"); });
        QTest::mouseClick(screen.findChild<QPushButton *>("retryButton"), Qt::LeftButton);
        QTRY_VERIFY(screen.isSettled() && screen.model()->rowCount() > 0);
        QCOMPARE(screen.state(), Page::State::content);
        // Row 0 is the Parties heading, so the first result is at row 1.
        QCOMPARE(screen.model()->index(1).data().toString(), QString("Ram Traders"));
    }
};

VARNELO_QTEST(DashboardFiguresTest)
#include "dashboard_figures_test.moc"
