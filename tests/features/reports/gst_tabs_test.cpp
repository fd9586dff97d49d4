/*
 * Checks the GSTR-1, input credit and register tabs against rows in a temporary database. Each
 * test fills a Books, fixes today's date through a TestCompanyContext, builds a tab and waits for
 * isLoaded(), then compares the texts shown with amounts worked out by hand. After a change of
 * month, period or register type it waits again before reading anything. The expected voucher
 * numbers depend on the order in which a test writes its vouchers, so adding one in the middle
 * shifts those after it.
 */
#include "core/export/xlsx_writer.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "features/common/painted_rows.h"
#include "features/common/period_bar.h"
#include "features/reports/gstr1_tab.h"
#include "features/reports/input_credit_tab.h"
#include "features/reports/registers_tab.h"
#include "features/common/report_rows.h"
#include "support/await_future.h"
#include "support/child_widget.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_share_sheet.h"
#include "support/screenshots.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

using testsupport::child;

QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(11, 0));
}

// Owns the database, so a test declares it before the context and the tab that use it: locals are
// destroyed in reverse order.
struct Books
{
    testsupport::TempDatabase temp;
    // One count for all voucher types, and cancelled vouchers use it up too. In the register test
    // the purchase is the sixth voucher written and shows as PUR-6, the next sale as INV-7.
    int64_t number = 0;
    AppDatabase &db() { return temp.db(); }
    int64_t item(const char *name, std::optional<QString> hsn)
    {
        return temp.sync([&](sql::Executor &ex) {
            ItemsChanges c = ItemsChanges::insert(name);
            // Passing no value leaves the code null, which is how the missing-HSN card and the
            // dash in the HSN table are brought about.
            c.hsnCode = hsn;
            return db().items().insert(ex, c);
        });
    }
    int64_t party(const char *name, std::optional<QString> gstin)
    {
        return temp.sync([&](sql::Executor &ex) {
            const int64_t id = db().parties().insert(ex, PartiesChanges::insert(name));
            // The GSTIN is stored exactly as given, so a string of spaces stays one, while no
            // value leaves the column as the insert made it.
            if (gstin)
                ex.execute("UPDATE parties SET gstin = ? WHERE id = ?", {*gstin, id});
            return id;
        });
    }
    // One voucher line with a quantity of 1. The rate is a percentage, the other two are amounts.
    // Tax is not worked out from the rate, so the caller gives figures that agree, such as 18 on
    // 100 at 18.
    struct Line
    {
        int64_t item;
        double rate;
        double taxable;
        double tax;
    };
    // Writes a voucher with its lines and returns its id, which a return passes back as source to
    // name the bill it is against. The total is stored as given and not added up from the lines,
    // so callers either keep the two in step (100 + 18 = 118) or pass no lines at all.
    int64_t voucher(const char *type, QDateTime date, double total, double paid, std::optional<int64_t> partyId,
                    std::vector<Line> lines, const char *status = "active",
                    std::optional<int64_t> source = std::nullopt)
    {
        return temp.sync([&](sql::Executor &ex) {
            VouchersChanges c = VouchersChanges::insert(type, ++number, date, total);
            c.partyId = partyId;
            c.amountPaid = paid;
            c.status = QString(status);
            c.sourceVoucherId = source;
            // The lines carry this id, so the voucher has to go in before them.
            const int64_t v = db().vouchers().insert(ex, c);
            for (const Line &l : lines) {
                VoucherLinesChanges lc = VoucherLinesChanges::insert(v, l.item, 1, l.taxable, l.taxable, l.taxable + l.tax);
                lc.gstRate = l.rate;
                // Tax is split evenly, 18 into 9 and 9, and no integrated tax is set; that is why
                // the last column of the rate table is expected to be ₹0.00.
                lc.cgst = l.tax / 2;
                lc.sgst = l.tax / 2;
                db().voucherLines().insert(ex, lc);
            }
            return v;
        });
    }
};

// Gives a tab an export button whose title and subject can be read. No test here presses it; the
// workbook is fetched through buildWorkbook() instead.
StatementTab::Actions exportsTo(const Clock &clock, testsupport::RecordingShareSheet &share)
{
    StatementTab::Actions actions;
    actions.exports = ExportButton::Setup{.service = ExportService(QStringLiteral("/tmp/unused"), clock, share)};
    return actions;
}

QList<QStringList> tableRows(const PaintedTable *table)
{
    // QVERIFY returns without a value and so cannot be used in a function that returns one; a
    // missing table ends the run here instead.
    if (!table)
        qFatal("no table");
    QList<QStringList> out;
    for (const TableRow &row : table->rows())
        out << row.cells;
    return out;
}

// Gives one "title | note" string per section, in the order findChildren() finds them. An empty
// note keeps the separator, as in "Document series | ".
QStringList sectionNotes(QWidget *tab)
{
    QStringList out;
    for (QWidget *section : tab->findChildren<QWidget *>(QStringLiteral("gstSection")))
        out << child<QLabel>(section, "sectionTitle")->text() + QStringLiteral(" | ") +
                   child<QLabel>(section, "sectionNote")->text();
    return out;
}

} // namespace

// Each test has a Books of its own, so voucher numbers start again at 1.
class GstTabsTest : public QObject
{
    Q_OBJECT
private slots:
    void gstr1StepsMonthsAndShowsTheSections()
    {
        Books books;
        // The tab opens on the clock's month. January has no voucher and lies between a cancelled
        // sale in December and a sale worth nothing in February.
        testsupport::TestCompanyContext context(books.db(), at(2025, 1, 15));
        testsupport::FakeClock &clock = context.fakeClock;
        testsupport::RecordingShareSheet share;
        const int64_t tiles = books.item("Tiles", QString("6907"));
        const int64_t nails = books.item("Nails", std::nullopt);
        books.voucher("sale", at(2024, 12, 5), 118, 0, std::nullopt, {{tiles, 18, 100, 18}}, "cancelled");
        // Both rates are fractions that must appear rounded, 2.5 as 3 and 0.25 as 0. Nails has no
        // HSN code, so its row shows a dash and the warning card appears.
        books.voucher("sale", at(2025, 2, 5), 0, 0, std::nullopt, {{tiles, 2.5, 0, 0}, {nails, 0.25, 0, 0}});
        Gstr1Tab tab(context, PeriodDialogs::standard(), exportsTo(clock, share));
        tab.resize(900, 700);
        tab.show();
        QTRY_VERIFY(tab.isLoaded());
        QCOMPARE(child<QLabel>(&tab, "monthTitle")->text(), QString("January 2025"));
        QCOMPARE(tab.messageText(), QString("No sales in this month"));
        QCOMPARE(tab.exportButton()->fileTitle(), QString("GSTR1-Jan-2025"));
        QCOMPARE(tab.exportButton()->subject(), std::optional<QString>("GSTR-1 January 2025"));

        // Back to December 2024: only a cancelled sale.
        QTest::mouseClick(child<QToolButton>(&tab, "previousMonthButton"), Qt::LeftButton);
        QTRY_VERIFY(tab.isLoaded());
        QCOMPARE(child<QLabel>(&tab, "monthTitle")->text(), QString("December 2024"));
        QCOMPARE(tab.messageText(), QString("No sales in this month"));

        // February 2025: HSN rows without taxable value still show the report; rates as the invoice prints them,
        // rows apart.
        tab.stepper()->step(2);
        QTRY_VERIFY(tab.isLoaded());
        QCOMPARE(tab.messageText(), QString());
        // The limit for large invoices follows the month shown: ₹1,00,000 for February 2025 here,
        // ₹2,50,000 for July 2024 in the next test.
        QCOMPARE(sectionNotes(&tab), QStringList({"B2B — registered buyers | 0 invoices",
                                                  "B2CL — large inter-state, unregistered | Invoices over ₹1,00,000.00",
                                                  "B2CS — other retail | Summarised", "HSN summary | 2 rows",
                                                  "Document series | "}));
        QCOMPARE(child<QLabel>(&tab, "emptyLine")->text(), QString("No sales to GSTIN-registered customers"));
        QVERIFY(tab.findChild<StatusCard *>("missingHsnCard"));
        QCOMPARE(tableRows(tab.table("hsnTable")),
                 QList<QStringList>({{"—", "OTH-OTHERS", "1", "0", "₹0.00", "₹0.00"},
                                     {"6907", "OTH-OTHERS", "1", "3", "₹0.00", "₹0.00"}}));

        // December 2025 steps into January 2026.
        tab.stepper()->setMonth(QDate(2025, 12, 1));
        // There is no wait after setMonth(): the step must count from the month just set, not from
        // the one last loaded.
        tab.stepper()->step(1);
        QTRY_VERIFY(tab.isLoaded());
        QCOMPARE(child<QLabel>(&tab, "monthTitle")->text(), QString("January 2026"));
    }

    void gstr1SectionsBeforeTheLimitChanged()
    {
        Books books;
        testsupport::TestCompanyContext context(books.db(), at(2024, 7, 15));
        const int64_t tiles = books.item("Tiles", QString("6907"));
        const int64_t buyer = books.party("Mehta & Sons", QString("27AAACM1234A1Z8"));
        // The buyer's GSTIN puts this sale in the B2B table as a row of its own, while the next
        // one has no party and is summarised under B2CS. Both use an item with an HSN code, so no
        // warning card may appear.
        books.voucher("sale", at(2024, 7, 5), 1180, 0, buyer, {{tiles, 18, 1000, 180}});
        books.voucher("sale", at(2024, 7, 6), 105, 0, std::nullopt, {{tiles, 5, 100, 5}});
        Gstr1Tab tab(context, PeriodDialogs::standard());
        tab.show();
        QTRY_VERIFY(tab.isLoaded());
        QVERIFY(sectionNotes(&tab).contains("B2CL — large inter-state, unregistered | Invoices over ₹2,50,000.00"));
        QVERIFY(sectionNotes(&tab).contains("B2B — registered buyers | 1 invoices"));
        QCOMPARE(tableRows(tab.table("b2bTable")),
                 QList<QStringList>({{"INV-1", "Mehta & Sons", "27AAACM1234A1Z8", "18", "₹1,000.00", "₹180.00"}}));
        QCOMPARE(tableRows(tab.table("b2csTable")).size(), 1);
        QVERIFY(!tab.findChild<StatusCard *>("missingHsnCard"));
    }

    void inputCreditCardsAndBills()
    {
        Books books;
        testsupport::TestCompanyContext context(books.db(), at(2025, 6, 20));
        testsupport::FakeClock &clock = context.fakeClock;
        testsupport::RecordingShareSheet share;
        const int64_t tiles = books.item("Tiles", QString("6907"));
        const int64_t known = books.party("Shree Tiles", QString("27AAACS1234A1Z2"));
        // Only spaces, which must count as having no GSTIN.
        const int64_t blank = books.party("No Papers", QString("   "));
        // One bill with two rates, 100 + 5 + 100 + 18 = 223. It takes two rows in the bill list,
        // one for each rate, and two in the rate table.
        books.voucher("purchase", at(2025, 6, 5), 223, 0, known, {{tiles, 5, 100, 5}, {tiles, 18, 100, 18}});
        InputCreditTab tab(context, PeriodDialogs::standard(), exportsTo(clock, share));
        tab.show();
        QTRY_VERIFY(tab.isLoaded());
        QCOMPARE(tab.exportButton()->fileTitle(), QString("Input-Credit-Jun-2025"));
        QVERIFY(!tab.findChild<StatusCard *>("atRiskCard"));
        QCOMPARE(tab.bills()->model()->rowCount(), 2);
        QCOMPARE(tableRows(tab.rateTable()), QList<QStringList>({{"5%", "₹100.00", "₹2.50", "₹2.50", "₹0.00"},
                                                                 {"18%", "₹100.00", "₹9.00", "₹9.00", "₹0.00"}}));

        // Dated after the clock's 20 June, so the tab must be able to step past the current month.
        // The supplier has no usable GSTIN, which holds back the tax of 18. The row gives that tax
        // as its main figure and the bill's total of 118 as the second.
        books.voucher("purchase", at(2025, 7, 6), 118, 0, blank, {{tiles, 18, 100, 18}});
        tab.stepper()->step(1);
        QTRY_VERIFY(tab.isLoaded());
        auto *card = tab.findChild<StatusCard *>("atRiskCard");
        QVERIFY(card);
        QCOMPARE(card->title(), QString("₹18.00 cannot be claimed yet"));
        const QModelIndex bill = tab.bills()->model()->index(0, 0);
        QCOMPARE(bill.data(reportrows::subtitleRole).toString(), QString("PUR-2 · 06 Jul 2025 · 18%\nNo GSTIN on file"));
        QCOMPARE(bill.data(reportrows::trailingRole).toString(), QString("₹18.00"));
        QCOMPARE(bill.data(reportrows::trailingSubRole).toString(), QString("₹118.00"));

        tab.stepper()->step(1);
        QTRY_VERIFY(tab.isLoaded());
        QCOMPARE(tab.messageText(), QString("No purchases or GST expenses this month"));
    }

    void registersByTypeWithDueLinesAndTheSummary()
    {
        Books books;
        testsupport::TestCompanyContext context(books.db(), at(2025, 6, 20));
        testsupport::FakeClock &clock = context.fakeClock;
        testsupport::RecordingShareSheet share;
        const int64_t tiles = books.item("Tiles", QString("6907"));
        const int64_t buyer = books.party("Mehta & Sons", QString("27AAACM1234A1Z8"));
        const int64_t paidUp = books.voucher("sale", at(2025, 5, 1), 118, 118, buyer, {{tiles, 18, 100, 18}});
        books.voucher("sale", at(2025, 5, 2), 100.004, 100, std::nullopt, {});
        books.voucher("sale", at(2025, 5, 3), 100.01, 100, std::nullopt, {});
        // This voucher and the two after it must stay out of the sale register: one is cancelled,
        // the others belong to registers of their own.
        books.voucher("sale", at(2025, 5, 4), 999, 0, std::nullopt, {}, "cancelled");
        books.voucher("sales_return", at(2025, 5, 4), 50, 0, std::nullopt, {});
        books.voucher("purchase", at(2025, 5, 5), 70, 20, std::nullopt, {});
        // A bill paid in part on it and in part by a receipt on the party's account: due what the ageing leaves.
        books.voucher("sale", at(2025, 5, 6), 200, 50, buyer, {});
        // The receipt names no bill and reaches the sale above through the party: 200 - 50 - 30 =
        // 120 due.
        books.voucher("payment_in", at(2025, 5, 7), 30, 0, buyer, {});
        QList<int64_t> opened;
        RegistersTab tab(context, PeriodDialogs::standard(), exportsTo(clock, share),
                         [&opened](int64_t id) { opened << id; });
        tab.resize(900, 700);
        tab.show();
        QTRY_VERIFY(tab.isLoaded());
        // With no period chosen, the tab takes the financial year that the clock's date falls in.
        QCOMPARE(tab.period(), financialYearStarting(2025));
        QCOMPARE(tab.exportButton()->fileTitle(), QString("Sale-Register"));
        // A sale without a party is paid in full, whatever amount paid it was stored with.
        QCOMPARE(tab.entryLines(), QStringList({"Mehta & Sons | INV-1 · 01 May 2025 · 27AAACM1234A1Z8 | ₹118.00 | ",
                                                "Cash sale | INV-2 · 02 May 2025 | ₹100.00 | ",
                                                "Cash sale | INV-3 · 03 May 2025 | ₹100.01 | ",
                                                "Mehta & Sons | INV-7 · 06 May 2025 · 27AAACM1234A1Z8 | ₹200.00 | "
                                                "₹120.00 due"}));
        // The total is 118 + 100.004 + 100.01 + 200 = 518.014, shown as 518.01. Only the first
        // sale has a line, so the taxable value and the tax come from it alone.
        QTRY_COMPARE(tab.summaryLines(), QStringList({"4 bills", "Taxable | ₹100.00", "Tax | ₹18.00", "Total | ₹518.01",
                                                      "Still to collect | ₹120.00"}));
        // The workbook carries the same amounts received and balances.
        const auto workbook = testsupport::awaitFuture(tab.buildWorkbook());
        const auto &rows = workbook->sheet(0).rows();
        // The size is tested first, so that rows too short to have a bill number in column 1 are
        // passed over and not read beyond their end.
        const auto bill = std::find_if(rows.begin(), rows.end(),
                                       [](const auto &row) { return row.size() > 1 && row[1].text() == "INV-7"; });
        QVERIFY(bill != rows.end());
        // Column 9 is the amount received, 50 on the bill plus 30 on account, and column 10 the
        // balance. The last row carries the total of the balances, here the same 120.
        QCOMPARE(std::make_pair(bill->at(9).number(), bill->at(10).number()), std::make_pair(80.0, 120.0));
        QCOMPARE(rows.back().at(10).number(), 120.0);
        QListView *list = tab.entries();
        // visualRect() is in viewport coordinates, so the click goes to the viewport. The first
        // entry is the oldest sale, whose id the callback must receive.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QCOMPARE(opened, QList<int64_t>{paidUp});

        // Another type keeps the period.
        tab.setPeriod(financialYearStarting(2024));
        QTRY_VERIFY(tab.isLoaded());
        QTest::mouseClick(child<QPushButton>(&tab, "registerType_purchase"), Qt::LeftButton);
        QTRY_VERIFY(tab.isLoaded());
        QCOMPARE(tab.period(), financialYearStarting(2024));
        QCOMPARE(tab.messageText(), QString("No purchases in this period"));
        QCOMPARE(tab.exportButton()->fileTitle(), QString("Purchase-Register"));

        tab.setPeriod(financialYearStarting(2025));
        QTRY_VERIFY(tab.isLoaded());
        // A purchase without a party is paid from the money account in full: nothing to pay.
        QCOMPARE(tab.entryLines(), QStringList({"Cash purchase | PUR-6 · 05 May 2025 | ₹70.00 | "}));
        // The fifth summary line is the unpaid amount. value() gives an empty string while the
        // list is shorter, so the poll can go on. The purchase was stored with 20 paid of 70 and
        // must still owe nothing.
        QTRY_COMPARE(tab.summaryLines().value(4), QString("Still to pay | ₹0.00"));
        QTest::mouseClick(child<QPushButton>(&tab, "registerType_sales_return"), Qt::LeftButton);
        QTRY_VERIFY(tab.isLoaded());
        // A return without a party is refunded from the money account in full.
        QTRY_COMPARE(tab.summaryLines().value(4), QString("Still to refund | ₹0.00"));
        QCOMPARE(tab.exportButton()->fileTitle(), QString("Sales-Return-Register"));
    }

    // A return's due is what the ageing leaves of it: nothing of one set against a bill that was still owed (the
    // bill took it), the whole credit of one on a bill paid in full, until it is refunded or set off.
    void returnRegistersLeaveWhatTheAgeingLeaves()
    {
        Books books;
        testsupport::TestCompanyContext context(books.db(), at(2025, 6, 20));
        testsupport::FakeClock &clock = context.fakeClock;
        testsupport::RecordingShareSheet share;
        const int64_t mehta = books.party("Mehta & Sons", std::nullopt);
        const int64_t kumar = books.party("Kumar Stores", std::nullopt);
        const int64_t mills = books.party("Shree Mills", std::nullopt);
        const int64_t ravi = books.party("Ravi Traders", std::nullopt);
        // Less the return of 378 below, this leaves 2,598, which is all there is to collect
        // because the other sale is paid in full.
        const int64_t inv1 = books.voucher("sale", at(2025, 5, 1), 2976, 0, mehta, {});
        books.voucher("sales_return", at(2025, 5, 2), 378, 0, mehta, {}, "active", inv1);
        // Nothing is owed on this bill, so the return of 100 has nothing to reduce and stays as a
        // credit to refund.
        const int64_t inv3 = books.voucher("sale", at(2025, 5, 3), 500, 500, kumar, {});
        books.voucher("sales_return", at(2025, 5, 4), 100, 0, kumar, {}, "active", inv3);
        // Purchases mirror the sales: the return of 200 comes off the 1,000 still owed, while the
        // 250 returned on the paid bill below remains to be received back.
        const int64_t pur5 = books.voucher("purchase", at(2025, 5, 5), 1000, 0, mills, {});
        books.voucher("purchase_return", at(2025, 5, 6), 200, 0, mills, {}, "active", pur5);
        const int64_t pur7 = books.voucher("purchase", at(2025, 5, 7), 1250, 1250, ravi, {});
        books.voucher("purchase_return", at(2025, 5, 8), 250, 0, ravi, {}, "active", pur7);
        RegistersTab tab(context, PeriodDialogs::standard(), exportsTo(clock, share), {});
        tab.resize(900, 700);
        tab.show();
        QTRY_VERIFY(tab.isLoaded());
        QTRY_COMPARE(tab.summaryLines().value(4), QString("Still to collect | ₹2,598.00"));

        // For each register the entries, the summary and the workbook must agree on the same
        // balance.
        const struct
        {
            const char *type;
            QStringList entries;
            QString unpaid;
            std::vector<double> balances; // the workbook's last column, the total row's last
        } cases[] = {
            {"sales_return",
             {"Mehta & Sons | SR-2 · 02 May 2025 | ₹378.00 | ", "Kumar Stores | SR-4 · 04 May 2025 | ₹100.00 | ₹100.00 due"},
             "Still to refund | ₹100.00",
             {0, 100, 100}},
            {"purchase_return",
             {"Shree Mills | PR-6 · 06 May 2025 | ₹200.00 | ", "Ravi Traders | PR-8 · 08 May 2025 | ₹250.00 | ₹250.00 due"},
             "Still to receive back | ₹250.00",
             {0, 250, 250}},
        };
        for (const auto &c : cases) {
            // The button's object name ends in the voucher type, so the type string picks the
            // register as well as the screenshot's name.
            QTest::mouseClick(child<QPushButton>(&tab, QStringLiteral("registerType_") + c.type), Qt::LeftButton);
            QTRY_VERIFY(tab.isLoaded());
            QCOMPARE(tab.entryLines(), c.entries);
            QTRY_COMPARE(tab.summaryLines().value(4), c.unpaid);
            testsupport::saveScreenshots(&tab, QStringLiteral("register_") + c.type);
            const auto workbook = testsupport::awaitFuture(tab.buildWorkbook());
            std::vector<double> balances;
            // Rows without a number in column 10 are passed over. What remains is one balance for
            // each return in order and then the total: 0, 100 and 100 for sales returns.
            for (const auto &row : workbook->sheet(0).rows())
                if (row.size() > 10 && row[10].hasNumber())
                    balances.push_back(row[10].number());
            QCOMPARE(balances, c.balances);
        }
    }
};

// Q_OBJECT in a .cpp file needs the generated .moc included after the class, as on the next line.
VARNELO_QTEST(GstTabsTest)
#include "gst_tabs_test.moc"
