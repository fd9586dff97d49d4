/*
 * Checks the masters workbook, with its sheets for parties, items, stock and units, and the button
 * that exports it. The tests build the workbook directly to inspect its cells, then press the
 * button to check the shared file and the message shown. Party balances come from a query the test
 * passes in, which lets it count the reads, change a balance between builds or make the read fail.
 * Both the build and the export finish asynchronously, so results are read after the future is
 * done or the button is no longer busy.
 */
#include "core/export/xlsx_writer.h"
#include "data/database/items/unit_queries_worker.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "features/common/message_bar.h"
#include "features/reports/masters_export.h"
#include "support/await_future.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_share_sheet.h"
#include "support/temp_database.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Keeps the order of the sheets, which matters because the tests address sheets by index.
QStringList _names(const Workbook &workbook)
{
    QStringList names;
    for (int i = 0; i < workbook.sheetCount(); ++i)
        names << workbook.sheet(i).name();
    return names;
}

// Column `column` of every row below the header.
QStringList _column(const Sheet &sheet, size_t column)
{
    QStringList out;
    // Starts at 1 to skip the header, so a sheet with nothing but a header gives an empty list.
    for (size_t r = 1; r < sheet.rows().size(); ++r) {
        const Cell &cell = sheet.rows()[r].at(column);
        // QString::number() writes a double with up to six significant digits and no trailing
        // zeros: 100.0 becomes "100" and 250.5 stays "250.5". Larger test values could come out
        // rounded or with an exponent.
        out << (cell.hasNumber() ? QString::number(cell.number()) : cell.text());
    }
    return out;
}

} // namespace

class MastersExportTest : public QObject
{
    Q_OBJECT
private slots:
    void aCompanyWithoutPartiesStillGetsFourSheets()
    {
        testsupport::TempDatabase temp;
        AppDatabase &db = temp.db();
        int balanceReads = 0;
        const PartyBalancesQuery balances = [&](sql::Executor &, const AppDatabase &) {
            ++balanceReads;
            return std::unordered_map<int64_t, double>{};
        };
        const auto workbook = testsupport::awaitFuture(buildMastersWorkbook(db, balances));
        QCOMPARE(_names(*workbook), QStringList({"Parties", "Items", "Stock", "Units"}));
        // No units were set up here either, so each of the four sheets consists of its header row.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(workbook->sheet(i).rows().size(), size_t(1));
        // The balances are asked for once per workbook, even when there is no party to apply them
        // to.
        QCOMPARE(balanceReads, 1);
    }

    void everyPressGathersAfresh()
    {
        testsupport::TempDatabase temp;
        AppDatabase &db = temp.db();
        const int64_t mehta = temp.sync([&](sql::Executor &ex) {
            // Puts the units in place. Without it the Units sheet would hold just its header, as
            // in the test above, and PCS could not be found in the first workbook.
            ensureUnits(ex, db);
            db.items().insert(ex, ItemsChanges::insert("Soap", {.unit = QStringLiteral("PCS"), .openingStock = 4.0}));
            return db.parties().insert(ex, PartiesChanges::insert("Mehta", {.type = QStringLiteral("customer")}));
        });
        double owed = 100;
        // Captures owed by reference, so a later change of the variable reaches the next build. A
        // party missing from the map counts as 0.
        const PartyBalancesQuery balances = [&](sql::Executor &, const AppDatabase &) {
            return std::unordered_map<int64_t, double>{{mehta, owed}};
        };

        QTemporaryDir root;
        // The fixed time ends up in the file name: 5 April 2024, 09:05 gives 20240405-0905.
        testsupport::FakeClock clock(QDateTime(QDate(2024, 4, 5), QTime(9, 5)));
        testsupport::RecordingShareSheet share;
        // Declared after the folder, clock and share sheet, so the window and the button in it are
        // destroyed before the objects the button was given.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        ExportButton *button = makeMastersExportButton(
            db, {.service = ExportService(root.path(), clock, share), .businessName = [] { return QString("Acme"); }},
            balances, &window);
        layout->addWidget(button);
        // The bar is placed in the same window but not handed to the button; the outcome of the
        // export is read from it.
        auto *bar = new MessageBar(&window);
        layout->addWidget(bar);
        window.show();
        QCOMPARE(button->objectName(), QString("mastersExportButton"));
        QCOMPARE(button->findChild<QToolButton *>("exportShareButton")->toolTip(), QString("Export masters"));

        const auto first = testsupport::awaitFuture(buildMastersWorkbook(db, balances));
        QCOMPARE(_column(first->sheet(0), 6), QStringList{"100"});
        // No voucher exists, so the stock equals the opening stock.
        QCOMPARE(_column(first->sheet(2), 2), QStringList{"4"});

        // Between two presses: a new party, a new item, a changed balance and a switched-off unit.
        owed = 250.5;
        temp.sync([&](sql::Executor &ex) {
            db.parties().insert(ex, PartiesChanges::insert("Anand", {.type = QStringLiteral("supplier")}));
            db.items().insert(ex, ItemsChanges::insert("Apple", {.unit = QStringLiteral("KGS"), .openingStock = -1.0}));
            db.units().update(ex, UnitsChanges{.active = false}, "\"code\" = ?", {QStringLiteral("PCS")});
        });
        const auto second = testsupport::awaitFuture(buildMastersWorkbook(db, balances));
        QCOMPARE(_column(second->sheet(0), 0), QStringList({"Mehta", "Anand"}));
        // Anand has no entry in the balance map and gets 0.
        QCOMPARE(_column(second->sheet(0), 6), QStringList({"250.5", "0"}));
        // Stock lists Apple before Soap although Soap was inserted first, while the parties sheet
        // puts Mehta before Anand. The expected orders of the two sheets therefore differ.
        QCOMPARE(_column(second->sheet(2), 0), QStringList({"Apple", "Soap"}));
        QCOMPARE(_column(second->sheet(2), 4), QStringList({"Negative", "OK"}));
        QVERIFY(!_column(second->sheet(3), 0).contains("PCS"));
        // The first workbook is a snapshot: switching the unit off later leaves its rows as they
        // were.
        QVERIFY(_column(first->sheet(3), 0).contains("PCS"));

        button->share();
        QTRY_VERIFY(!button->isBusy());
        QCOMPARE(share.storedFiles.size(), 1);
        QCOMPARE(share.storedFiles[0].subject, QString("Parties, items, stock and units"));
        QCOMPARE(share.storedFiles[0].text, QString("Acme \u2014 Masters"));
        QCOMPARE(bar->text(), QString("Saved as Masters-20240405-0905.xlsx"));
    }

    void aFailedReadIsReportedByTheButton()
    {
        testsupport::TempDatabase temp;
        AppDatabase &db = temp.db();
        const PartyBalancesQuery balances = [](sql::Executor &, const AppDatabase &) -> std::unordered_map<int64_t, double> {
            // The exception text has to travel from the query through the build to the message
            // bar, where it follows "Export failed: ".
            throw std::runtime_error("The balances could not be read.");
        };
        QTemporaryDir root;
        testsupport::FakeClock clock;
        testsupport::RecordingShareSheet share;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        ExportButton *button = makeMastersExportButton(
            db, {.service = ExportService(root.path(), clock, share), .businessName = [] { return QString("Acme"); }},
            balances, &window);
        layout->addWidget(button);
        auto *bar = new MessageBar(&window);
        layout->addWidget(bar);
        window.show();
        button->share();
        QTRY_VERIFY(!button->isBusy());
        QCOMPARE(bar->text(), QString("Export failed: The balances could not be read."));
        QVERIFY(share.storedFiles.isEmpty());
        // A failed export may leave the folder uncreated or empty, but no file in it.
        QVERIFY(!QDir(root.filePath("exports")).exists() || QDir(root.filePath("exports")).isEmpty());
    }
};

VARNELO_QTEST(MastersExportTest)
#include "masters_export_test.moc"
