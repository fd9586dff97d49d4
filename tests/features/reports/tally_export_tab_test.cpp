#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/tables/journal_entries_table.h"
#include "data/tables/journal_lines_table.h"
#include "features/common/message_bar.h"
#include "features/reports/tally_export_tab.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_share_sheet.h"
#include "support/screenshots.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Member order matters here: the context is built from the database, so temp comes first. The
// window is declared after the services and so is destroyed before them, taking the tab and the
// bar, which it owns, along with it.
struct TallyHost
{
    testsupport::TempDatabase temp;
    QTemporaryDir documents;
    // 15 March 2026 lies in the last month of a financial year that began in April 2025, and 09:30
    // ends up in the export file names.
    testsupport::TestCompanyContext context{temp.db(), QDateTime(QDate(2026, 3, 15), QTime(9, 30))};
    testsupport::FakeClock &clock = context.fakeClock;
    testsupport::RecordingShareSheet share;
    std::optional<std::pair<QDate, QDate>> picked;
    std::optional<std::pair<QDate, QDate>> offered;
    QWidget window;
    TallyExportTab *tab = nullptr;
    MessageBar *bar = nullptr;

    TallyHost()
    {
        // entry() looks up the cash and sales accounts by system key, so accounting is made ready
        // before a test can post.
        temp.sync([&](sql::Executor &ex) { ensureAccountingReady(ex, temp.db()); });
        // The ampersand is special in XML but has to appear unescaped in the share subject and
        // text.
        saveSettingNow("business_name", "Acme & Co");
    }
    void saveSettingNow(const char *key, const char *value)
    {
        temp.sync([&](sql::Executor &ex) { saveSetting(ex, temp.db(), QString(key), QString(value)); });
    }
    // A two-line entry on the day, off by `off` when given.
    void entry(const QDate &day, double amount, double off = 0)
    {
        temp.sync([&](sql::Executor &ex) {
            // The entry is dated two hours into the day, not at midnight, so a range that stopped
            // at the start of its last day would lose it.
            const int64_t id = temp.db().journalEntries().insert(
                ex, JournalEntriesChanges::insert(day.startOfDay().addSecs(7200), {.createdAt = day.startOfDay()}));
            const auto key = [&](const char *k) {
                return std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = ?", {QString(k)}));
            };
            // The difference goes on the debit side alone: amount 10 with off 0.02 gives a debit
            // of 10.02 against a credit of 10.
            temp.db().journalLines().insert(ex, JournalLinesChanges::insert(id, key("cash"), {.debit = amount + off}));
            temp.db().journalLines().insert(ex, JournalLinesChanges::insert(id, key("sales"), {.credit = amount}));
        });
    }
    void open()
    {
        auto *layout = new QVBoxLayout(&window);
        TallyExportTab::Actions actions;
        // The lambda reads picked when the picker is opened, so a test may change the answer after
        // open().
        actions.pickRange = [this](const QDate &first, const QDate &last) {
            offered = std::make_pair(first, last);
            return picked;
        };
        tab = new TallyExportTab(context, ExportService(documents.path(), clock, share), actions, &window);
        layout->addWidget(tab);
        bar = new MessageBar(&window);
        layout->addWidget(bar);
        window.resize(900, 700);
        // isVisible() is true only when the ancestors are shown too, so shown() depends on this
        // call.
        window.show();
    }
    QString text(const char *name) const { return tab->findChild<QLabel *>(name)->text(); }
    bool shown(const char *name) const { return tab->findChild<QWidget *>(name)->isVisible(); }
    QPushButton *button(const char *name) const { return tab->findChild<QPushButton *>(name); }
    void exportNow(bool json)
    {
        QTest::mouseClick(button(json ? "exportJsonButton" : "exportXmlButton"), Qt::LeftButton);
        QTRY_VERIFY(!tab->isBusy());
    }
};

} // namespace

class TallyExportTabTest : public QObject
{
    Q_OBJECT
private slots:
    void theFinancialYearOfTodayIsTheFirstPeriod()
    {
        // 15 March 2026 still belongs to the year from April 2025, while five past midnight on 1
        // April 2026 already belongs to the next.
        TallyHost march;
        march.open();
        QCOMPARE(march.text("periodLabel"), QString("01 Apr 2025 \u2014 31 Mar 2026"));
        TallyHost april;
        april.clock.set(QDateTime(QDate(2026, 4, 1), QTime(0, 5)));
        april.open();
        QCOMPARE(april.text("periodLabel"), QString("01 Apr 2026 \u2014 31 Mar 2027"));
        QVERIFY(!april.shown("lastExportCounts"));
        QVERIFY(!april.shown("skippedCard"));
        // Tests find buttons by object name, so a button without one fails here.
        for (QWidget *w : april.tab->findChildren<QAbstractButton *>())
            QVERIFY2(!w->objectName().isEmpty(), qPrintable(w->metaObject()->className()));
    }

    void aPickedRangeIsExportedWithItsLastDayAndShared()
    {
        TallyHost host;
        // The four entries sit on both sides of each end of June: 31 May and 1 July must stay out,
        // 1 June and 30 June must be in.
        host.entry(QDate(2025, 5, 31), 1);
        host.entry(QDate(2025, 6, 1), 2);
        host.entry(QDate(2025, 6, 30), 3);
        host.entry(QDate(2025, 7, 1), 4);
        host.open();
        // Confirming the picker without a change keeps the period.
        host.picked = std::make_pair(QDate(2025, 4, 1), QDate(2026, 3, 31));
        QTest::mouseClick(host.button("changePeriodButton"), Qt::LeftButton);
        // The picker is offered the current period with its last day included, 31 March and not 1
        // April.
        QCOMPARE(host.offered, host.picked);
        QCOMPARE(host.tab->period(), financialYearStarting(2025));
        host.picked = std::make_pair(QDate(2025, 6, 1), QDate(2025, 6, 30));
        QTest::mouseClick(host.button("changePeriodButton"), Qt::LeftButton);
        QCOMPARE(host.text("periodLabel"), QString("01 Jun 2025 \u2014 30 Jun 2025"));

        host.exportNow(false);
        QCOMPARE(host.share.storedFiles.size(), 1);
        const auto &xml = host.share.storedFiles[0];
        QCOMPARE(xml.mimeType, QString("text/xml"));
        QCOMPARE(xml.subject, QString("Tally export \u2014 Acme & Co"));
        QCOMPARE(xml.text, QString("Acme & Co \u2014 01 Jun 2025 to 30 Jun 2025"));
        QCOMPARE(QFileInfo(xml.path).fileName(), QString("Tally-export-20260315-0930.xml"));
        QCOMPARE(host.bar->text(), QString("Saved as Tally-export-20260315-0930.xml"));
        QFile file(xml.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("<ENVELOPE>\n")); // UTF-8 without a byte-order mark
        // The trailing space keeps longer tag names with the same beginning out of the count.
        QCOMPARE(bytes.count("<VOUCHER "), 2);
        // Both vouchers post to cash and sales, and a ledger counts once however many vouchers use
        // it, so the total is 2 and not 4.
        QCOMPARE(host.text("lastExportCounts"), QString("2 vouchers, 2 ledgers in the last export."));

        host.exportNow(true);
        QCOMPARE(host.share.storedFiles.size(), 2);
        QCOMPARE(host.share.storedFiles[1].mimeType, QString("application/json"));
        QCOMPARE(host.share.storedFiles[1].subject, QString("Tally export (readable copy) \u2014 Acme & Co"));
        QVERIFY(host.share.storedFiles[1].path.endsWith(".json"));
    }

    void countsSkippedEntriesAndAFailureThatKeepsThem()
    {
        QCOMPARE(tallyCountsText(1, 1), QString("1 voucher, 1 ledger in the last export."));
        QCOMPARE(tallyCountsText(0, 0), QString("0 vouchers, 0 ledgers in the last export."));
        QVERIFY(tallySkippedTitle(3).startsWith("3 entries were left out \u2014 did not balance"));

        TallyHost host;
        host.entry(QDate(2025, 6, 1), 10);
        // Debit 10.02 against credit 10 leaves this entry 0.02 out of balance, so it is listed as
        // skipped and not counted as a voucher.
        host.entry(QDate(2025, 6, 2), 10, 0.02);
        host.open();
        host.exportNow(false);
        QVERIFY(host.shown("skippedCard"));
        QCOMPARE(host.text("skippedTitle"),
                 QString("1 entry was left out \u2014 did not balance to zero and should be looked at before trusting "
                         "this export:"));
        // The entry's number comes from the database, so the text is compared around it.
        QVERIFY(host.text("skippedLines").startsWith("\u2022 Entry #"));
        QVERIFY(host.text("skippedLines").endsWith("on 2025-06-02 (off by 0.02)"));
        QCOMPARE(host.text("lastExportCounts"), QString("1 voucher, 2 ledgers in the last export."));
        // A screenshot for looking at the tab after an export: set VARNELO_SCREENSHOT_DIR to have it written.
        QVERIFY(testsupport::saveScreenshot(&host.window, "tally_tab_after_export.png"));

        // A failed save or share is reported and leaves the earlier export on screen.
        host.entry(QDate(2025, 6, 3), 10);
        // The entry just added would raise the count to 2 vouchers if the export succeeded, so an
        // unchanged label shows that the earlier result was kept.
        host.share.failure = "The disk is full.";
        host.exportNow(false);
        QCOMPARE(host.bar->text(), QString("Export failed: The disk is full."));
        QCOMPARE(host.text("lastExportCounts"), QString("1 voucher, 2 ledgers in the last export."));
        QVERIFY(host.shown("skippedCard"));
        QVERIFY(host.button("exportXmlButton")->isEnabled());
    }

    void nothingStartsWhileAnExportRuns()
    {
        TallyHost host;
        host.entry(QDate(2025, 6, 1), 10);
        host.open();
        host.picked = std::make_pair(QDate(2025, 6, 1), QDate(2025, 6, 30));
        // Hold the database's worker so the export stays busy while the buttons are pressed.
        QSemaphore gate;
        // The job blocks in acquire() until the test releases the gate, so the export's own
        // database work cannot finish before then.
        QFuture<void> held = host.temp.db().run([&gate](sql::Executor &) { gate.acquire(); });
        QTest::mouseClick(host.button("exportXmlButton"), Qt::LeftButton);
        QVERIFY(host.tab->isBusy());
        QVERIFY(!host.button("exportXmlButton")->isEnabled());
        QVERIFY(!host.button("exportJsonButton")->isEnabled());
        QVERIFY(!host.button("changePeriodButton")->isEnabled());
        QVERIFY(host.tab->findChild<QWidget *>("exportSpinner")->isVisible());
        // Disabled buttons ignore clicks, so the methods are called directly to check that they
        // refuse by themselves while busy.
        host.tab->run(true);
        host.tab->pickRange();
        QVERIFY(!host.offered);
        gate.release();
        QTRY_VERIFY(!host.tab->isBusy());
        // One XML file shows that the refused JSON run was dropped, not queued for later.
        QCOMPARE(host.share.storedFiles.size(), 1);
        QCOMPARE(host.share.storedFiles[0].mimeType, QString("text/xml"));
        QVERIFY(!host.tab->findChild<QWidget *>("exportSpinner")->isVisible());
    }
};

VARNELO_QTEST(TallyExportTabTest)
#include "tally_export_tab_test.moc"
