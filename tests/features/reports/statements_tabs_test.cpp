/*
 * Checks the period bar, the reports screen and the trial balance, profit and loss, balance sheet
 * and GST liability tabs against exact figures, down to the paisa. Books writes journal entries
 * straight into a temporary database, and Host opens one tab over them with a settable clock,
 * scripted date dialogs and recorders for ledger links, PDFs, printing and sharing. A test usually
 * writes its entries, calls open(), waits for loaded() and compares the visible text; later
 * changes go through reload(). Periods run from a first moment up to, but not including, an end
 * moment, and several tests place entries exactly on that edge.
 */
#include "core/export/trial_balance_display_options.h"
#include "core/settings/settings_readers.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/tables/accounts_table.h"
#include "data/tables/items_table.h"
#include "data/tables/journal_entries_table.h"
#include "data/tables/journal_lines_table.h"
#include "features/common/message_bar.h"
#include "features/common/painted_rows.h"
#include "features/common/period_bar.h"
#include "features/reports/balance_sheet_tab.h"
#include "features/reports/closing_stock_dialog.h"
#include "features/reports/gst_liability_tab.h"
#include "features/reports/profit_loss_tab.h"
#include "features/reports/reports_screen.h"
#include "features/reports/statement_pdf_preview_screen.h"
#include "features/reports/trial_balance_display_settings_sheet.h"
#include "features/reports/trial_balance_tab.h"
#include "services/invoice/pdf_probe.h"
#include "support/child_widget.h"
#include "support/fake_clock.h"
#include "support/held_worker.h"
#include "support/qt_test_registry.h"
#include "support/recording_printer.h"
#include "support/recording_share_sheet.h"
#include "support/screenshots.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

using testsupport::child;

// The default hour lies well inside the day, so entries are clear of both midnights unless a test
// asks for an edge.
QDateTime at(int y, int m, int d, int hh = 11)
{
    return QDateTime(QDate(y, m, d), QTime(hh, 0));
}

// Turns a first and a last day, both included, into a range whose end is the midnight after the
// last day. 1 to 31 December gives 1 December 00:00 to 1 January 00:00, and a single day gives a
// range of one day.
DateRange days(QDate first, QDate last)
{
    return {first.startOfDay(), last.addDays(1).startOfDay()};
}

// The date dialogs as the test scripts them: a set answer is given, none is a dismissal.
struct ScriptedDialogs : PeriodDialogs
{
    // The answers stay set until a test changes or resets them, so one answer serves several
    // clicks.
    std::optional<int> year;
    std::optional<std::pair<QDate, QDate>> range;
    // Takes precedence over `range`: the dialog hands back the very days it was opened on, as a
    // user would who just confirms.
    bool confirmRangeAsOpened = false;
    std::optional<QDate> day;
    // What the caller passed in is kept here and in rangeOpenedOn, so a test can check how a
    // dialog was opened as well as what came of it.
    QDate yearAskedOn;
    std::pair<QDate, QDate> rangeOpenedOn;

    std::optional<int> pickFinancialYear(QWidget *, const QDate &today) override
    {
        yearAskedOn = today;
        return year;
    }
    std::optional<std::pair<QDate, QDate>> pickDateRange(QWidget *, const QDate &first, const QDate &last) override
    {
        rangeOpenedOn = {first, last};
        if (confirmRangeAsOpened)
            return std::pair{first, last};
        return range;
    }
    std::optional<QDate> pickDay(QWidget *, const QDate &) override { return day; }
};

// Books with the default chart and a few accounts of the test's own; entries are written as given, balanced
// or not.
struct Books
{
    testsupport::TempDatabase temp;

    Books()
    {
        // Creates the default accounts, among them the ones that systemAccount looks up by key.
        temp.sync([&](sql::Executor &ex) { ensureAccountingReady(ex, temp.db()); });
    }
    AppDatabase &db() { return temp.db(); }
    int64_t account(const char *code, const char *name, const char *type, std::optional<QString> group = {})
    {
        AccountsChanges c = AccountsChanges::insert(code, name, type);
        c.groupName = std::move(group);
        return temp.sync([&](sql::Executor &ex) { return db().accounts().insert(ex, c); });
    }
    // The result of the lookup is used without a check, so the key must be one that the default
    // chart has, such as "cash" or "output_cgst".
    int64_t systemAccount(const char *key)
    {
        return temp.sync([&](sql::Executor &ex) {
            return db().accounts().selectOne(ex, "WHERE system_key = ?", {QString::fromLatin1(key)})->id;
        });
    }
    // A line normally sets one side and leaves the other at 0, so {till, 300, 0} is a debit of 300
    // and {till, 0, 300} a credit.
    struct Line
    {
        int64_t account;
        double debit = 0;
        double credit = 0;
    };
    // Goes directly to the tables and does not compare the sides. The tests of the difference
    // cards depend on that, for they need entries whose debits and credits do not agree.
    void entry(const QDateTime &date, std::vector<Line> lines)
    {
        temp.sync([&](sql::Executor &ex) {
            const int64_t e = db().journalEntries().insert(ex, JournalEntriesChanges::insert(date));
            for (const Line &l : lines)
                {
                JournalLinesChanges line = JournalLinesChanges::insert(e, l.account);
                line.debit = l.debit;
                line.credit = l.credit;
                db().journalLines().insert(ex, line);
            }
        });
    }
    void setting(const QString &key, const QString &value)
    {
        temp.sync([&](sql::Executor &ex) { saveSetting(ex, db(), key, value); });
    }
    std::optional<QString> readSetting(const QString &key)
    {
        // The leading :: is needed, because inside the struct the plain name would find this
        // member and not the free function.
        return temp.sync([&](sql::Executor &ex) { return ::readSetting(ex, db(), key); });
    }
};

// One statement tab in a window with a message bar, its ledger and PDF requests recorded.
template <class Tab> struct Host
{
    // The order of the members matters: `books` comes before `context`, which is built from its
    // database, and `clock` refers to a part of `context`. The window is declared after all that
    // the tab is given, so it is destroyed, with the tab, before them.
    Books &books;
    testsupport::TestCompanyContext context{books.db(), at(2025, 12, 10)};
    testsupport::FakeClock &clock = context.fakeClock;
    ScriptedDialogs dialogs;
    QList<int64_t> ledgers;
    struct Opened
    {
        QString title;
        QByteArray bytes;
        QString fileName;
    };
    QList<Opened> pdfs;
    testsupport::RecordingPrinter printer;
    testsupport::RecordingShareSheet share;
    std::unique_ptr<QWidget> window;
    Tab *tab = nullptr;
    MessageBar *bar = nullptr;
    // Host owns the latest preview and deletes it in its destructor. A test that deletes it
    // earlier must set this to nullptr.
    StatementPdfPreviewScreen *preview = nullptr;

    // Moves the clock from the context's starting time to `now`. No tab exists yet, so a test can
    // still prepare books and dialogs before open().
    explicit Host(Books &b, QDateTime now = at(2025, 12, 10)) : books(b) { clock.set(now); }
    // Must be called once before loaded() or reload(), which use `tab`. The callbacks hold a
    // pointer to this Host, so it has to stay where it is while the tab lives.
    void open()
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        StatementTab::Actions actions;
        actions.openLedger = [this](int64_t id) { ledgers << id; };
        actions.openPdf = [this](const QString &title, const QByteArray &bytes, const QString &fileName) -> QWidget * {
            pdfs.append({title, bytes, fileName});
            // The preview has no parent. Returning it lets the print button know which widget is
            // open, and the button stays busy until that widget is destroyed.
            preview = new StatementPdfPreviewScreen(title, bytes, fileName, printer, share);
            return preview;
        };
        tab = new Tab(context, dialogs, actions, window.get());
        layout->addWidget(tab, 1);
        bar = new MessageBar(window.get());
        layout->addWidget(bar);
        window->resize(1000, 760);
        window->show();
    }
    ~Host()
    {
        // Done in the destructor's body, while the printer and the share sheet that the preview
        // was given still exist.
        delete preview;
        // Clears dialogs that a test left open, such as the settings sheet, so that the next test
        // in the same process does not meet them.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog *>(w))
                delete w;
        }
    }
    bool loaded() { return testsupport::waitUntil([&] { return tab->isLoaded(); }); }
    // For changes that start a new read at once, such as setPeriod(). The result is that of the
    // wait, so callers wrap it in QVERIFY.
    bool reload(const std::function<void()> &change)
    {
        change();
        return loaded();
    }
};

QStringList header(const PaintedTable *table)
{
    QStringList out;
    for (const TableColumn &c : table->columns())
        out << c.title;
    return out;
}

// The rows of the table that carry one of the test's own account names.
QList<QStringList> rowsNamed(const PaintedTable *table, const QStringList &names)
{
    QList<QStringList> out;
    for (const TableRow &row : table->rows()) {
        // Compares the first cell, and value(0) gives an empty string for a row without cells. The
        // rows come out in the table's order, not that of `names`, so comparing the result checks
        // the sorting too.
        if (names.contains(row.cells.value(0)))
            out << row.cells;
    }
    return out;
}

} // namespace

class StatementsTabsTest : public QObject
{
    Q_OBJECT
private slots:
    // Clicks through the three ways to choose a period and counts the reports: one for the month,
    // two for ranges, one for the year. The two dismissed dialogs at the end must leave that count
    // at 4.
    void periodBarReportsMonthYearAndDaysAndNothingWhenDismissed()
    {
        testsupport::FakeClock clock(at(2025, 12, 17));
        ScriptedDialogs dialogs;
        const DateRange start = financialYearStarting(2025);
        PeriodBar bar(start, clock, dialogs);
        // Connected before the handler below, so each report is recorded as the bar sent it.
        QSignalSpy reports(&bar, &PeriodBar::periodChanged);
        const auto text = [&] { return child<QLabel>(&bar, "periodText")->text(); };
        QCOMPARE(text(), QString("01 Apr 2025 — 31 Mar 2026"));
        // The owner shows what the bar reports.
        connect(&bar, &PeriodBar::periodChanged, &bar, [&bar](const DateRange &p) { bar.setPeriod(p); });

        QTest::mouseClick(child<QPushButton>(&bar, "monthButton"), Qt::LeftButton);
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.last().at(0).value<DateRange>(), days(QDate(2025, 12, 1), QDate(2025, 12, 31)));
        QCOMPARE(text(), QString("01 Dec 2025 — 31 Dec 2025"));

        dialogs.range = std::pair{QDate(2025, 3, 5), QDate(2025, 3, 5)};
        QTest::mouseClick(child<QPushButton>(&bar, "dateRangeButton"), Qt::LeftButton);
        // The dialog opens on the last day included, 31 December, though the period in the bar
        // ends at 1 January 00:00.
        QCOMPARE(dialogs.rangeOpenedOn, std::pair(QDate(2025, 12, 1), QDate(2025, 12, 31)));
        QCOMPARE(reports.last().at(0).value<DateRange>(), DateRange({QDateTime(QDate(2025, 3, 5), QTime(0, 0)),
                                                                     QDateTime(QDate(2025, 3, 6), QTime(0, 0))}));
        QCOMPARE(text(), QString("05 Mar 2025 — 05 Mar 2025"));

        // Confirming the range as it opened must give the same single day back. If the bar passed
        // its exclusive end to the dialog, 5 March would grow to 5 and 6 March with each
        // confirmation.
        dialogs.confirmRangeAsOpened = true;
        QTest::mouseClick(child<QPushButton>(&bar, "dateRangeButton"), Qt::LeftButton);
        // The bar reports a confirmed range even when it equals the period already shown.
        QCOMPARE(reports.count(), 3);
        QCOMPARE(reports.last().at(0).value<DateRange>(), days(QDate(2025, 3, 5), QDate(2025, 3, 5)));

        dialogs.year = 2023;
        QTest::mouseClick(child<QPushButton>(&bar, "fyButton"), Qt::LeftButton);
        // The year dialog is given today's date from the clock and not a date from the period
        // shown, which at this point is in March 2025.
        QCOMPARE(dialogs.yearAskedOn, QDate(2025, 12, 17));
        QCOMPARE(reports.last().at(0).value<DateRange>(), financialYearStarting(2023));
        QCOMPARE(text(), QString("01 Apr 2023 — 31 Mar 2024"));

        // Dismissed dialogs report nothing and leave the period.
        dialogs.year.reset();
        dialogs.range.reset();
        dialogs.confirmRangeAsOpened = false;
        QTest::mouseClick(child<QPushButton>(&bar, "fyButton"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(&bar, "dateRangeButton"), Qt::LeftButton);
        QCOMPARE(reports.count(), 4);
        QCOMPARE(text(), QString("01 Apr 2023 — 31 Mar 2024"));

        // "Month" follows the clock.
        clock.set(at(2026, 1, 3));
        QTest::mouseClick(child<QPushButton>(&bar, "monthButton"), Qt::LeftButton);
        QCOMPARE(reports.last().at(0).value<DateRange>(), days(QDate(2026, 1, 1), QDate(2026, 1, 31)));
    }

    // Passes a factory that notes each call, so that `made` shows which tabs were built and in
    // what order.
    void reportsScreenHasTwelveTabsInOrderAndMakesEachOnFirstShow()
    {
        QList<ReportTab> made;
        // Has no parent of its own. It can be visible further down only because the screen takes
        // it into its layout and is itself shown.
        auto *action = new QToolButton;
        action->setObjectName("mastersExportButton");
        bool closed = false;
        ReportsScreen screen(
            [&made](ReportTab tab) {
                made << tab;
                auto *label = new QLabel(reportTabLabel(tab));
                label->setObjectName("tabContent");
                return label;
            },
            action, [&closed] { closed = true; });
        screen.resize(800, 600);
        screen.show();
        QCOMPARE(screen.tabLabels(),
                 QStringList({"GSTR-1", "Input Credit", "GST Liability", "Profit & Loss", "Balance Sheet",
                              "Trial Balance", "Registers", "Ledger", "Stock", "Ageing", "Bulk Print",
                              "Export (XML/JSON)"}));
        QCOMPARE(screen.tabs()->currentIndex(), 0);
        // Showing the screen builds the first tab and none of the other eleven.
        QCOMPARE(made, QList<ReportTab>{ReportTab::gstr1});
        QCOMPARE(child<QLabel>(&screen, "titleLabel")->text(), QString("Reports"));
        QVERIFY(action->isVisible());
        // With scroll buttons the bar can be narrower than its twelve labels; without them it
        // would ask for their full width.
        QVERIFY(screen.tabs()->usesScrollButtons());

        screen.showTab(ReportTab::trialBalance);
        screen.showTab(ReportTab::gstr1);
        screen.showTab(ReportTab::trialBalance);
        // Three calls to showTab add one entry: GSTR-1 was there from the start, and the second
        // visit to the trial balance reuses the first widget.
        QCOMPARE(made, QList<ReportTab>({ReportTab::gstr1, ReportTab::trialBalance}));
        QCOMPARE(qobject_cast<QLabel *>(screen.content(ReportTab::trialBalance))->text(), QString("Trial Balance"));
        // A tab that has not been shown yet has no content, so callers must expect null.
        QVERIFY(!screen.content(ReportTab::stock));

        QTest::mouseClick(child<QToolButton>(&screen, "backButton"), Qt::LeftButton);
        QVERIFY(closed);
    }

    // Follows the same four entries through the ledger view, the status card and the grouped view,
    // which count them differently: the ledger view nets each account, while the card and the
    // groups add up gross debits and credits.
    void trialBalanceLedgerViewCardAndLedgerLinks()
    {
        Books books;
        const int64_t till = books.account("A100", "Till", "asset");
        const int64_t capital = books.account("C100", "Owner Capital", "equity", QString("Capital"));
        const int64_t tea = books.account("E100", "Tea", "expense");
        const int64_t suspense = books.account("X100", "Suspense", "asset");
        books.entry(at(2025, 5, 15), {{till, 300, 0}, {capital, 0, 300}});
        books.entry(at(2025, 5, 20), {{tea, 100, 0}, {till, 0, 100}});
        // This entry and the next cancel out, which leaves Suspense with postings but a balance of
        // zero.
        books.entry(at(2025, 5, 21), {{suspense, 50, 0}, {capital, 0, 50}});
        books.entry(at(2025, 5, 22), {{capital, 50, 0}, {suspense, 0, 50}});
        Host<TrialBalanceTab> host(books);
        host.open();
        QVERIFY(host.loaded());
        TrialBalanceTab *tab = host.tab;
        QCOMPARE(child<QLabel>(tab, "periodText")->text(), QString("01 Apr 2025 — 31 Mar 2026"));
        QVERIFY(child<QPushButton>(tab, "ledgerViewButton")->isChecked());
        QCOMPARE(header(tab->table()), QStringList({"Account", "Debit", "Credit"}));
        const QStringList names{"Till", "Owner Capital", "Tea", "Suspense"};
        // Net figures: Till is 300 less 100, and Owner Capital is 300 and 50 less the 50 taken
        // back. Suspense keeps its row with both cells blank.
        QCOMPARE(rowsNamed(tab->table(), names),
                 QList<QStringList>({{"Till", "₹200.00", ""},
                                     {"Owner Capital", "", "₹300.00"},
                                     {"Tea", "₹100.00", ""},
                                     {"Suspense", "", ""}}));
        // Accounts of the default chart without a posting get no row; an account whose postings
        // cancel out does.
        QCOMPARE(tab->table()->rows().size(), size_t(4));
        QCOMPARE(tab->statusCard()->title(), QString("Books balance"));
        // The card adds every debit, 300, 100, 50 and 50, and so shows 500, although the debit
        // column above comes to 300.
        QCOMPARE(tab->statusCard()->subtitle(), QString("Debits ₹500.00 · Credits ₹500.00"));
        QCOMPARE(tab->statusCard()->property("tone").toString(), QString("positive"));

        // The account name opens its ledger, by click or Enter; a click beside it only picks the row.
        PaintedTable *table = tab->table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(0, 0).center());
        QCOMPARE(host.ledgers, QList<int64_t>{till});
        // The amount cell of the second row. It makes that row current, which gives Enter a row to
        // act on.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(1, 1).center());
        QCOMPARE(host.ledgers.size(), 1);
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(host.ledgers.size(), 2);
        host.ledgers.clear();

        // Grouped: by nature and group, gross sums, no links; a new period keeps the view.
        QTest::mouseClick(child<QPushButton>(tab, "groupedViewButton"), Qt::LeftButton);
        QVERIFY(host.loaded());
        // `table` was fetched before the view changed, so this also relies on the tab refilling
        // one table and not replacing it.
        QCOMPARE(header(table), QStringList({"Group", "Debit", "Credit"}));
        // Accounts without a group fall under their nature: Asset takes Till's 300 and 100
        // together with Suspense's 50 and 50, hence 350 and 150. Owner Capital has a group and
        // appears under its name.
        QCOMPARE(rowsNamed(table, {"Asset", "Capital", "Expense"}),
                 QList<QStringList>({{"Asset", "₹350.00", "₹150.00"},
                                     {"Capital", "₹50.00", "₹350.00"},
                                     {"Expense", "₹100.00", ""}}));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->cellRect(0, 0).center());
        QVERIFY(host.ledgers.isEmpty());
        host.dialogs.year = 2024;
        QTest::mouseClick(child<QPushButton>(tab, "fyButton"), Qt::LeftButton);
        QVERIFY(host.loaded());
        QVERIFY(tab->isGrouped());
        // A period that ends before the first posting.
        QCOMPARE(tab->messageText(), QString("Nothing posted yet"));
    }

    // Uses one entry before the financial year and two within it, so that opening, movement and
    // closing all differ, then switches the columns in the settings sheet.
    void trialBalanceTransactionsViewAndTheConfigureSheet()
    {
        Books books;
        const int64_t till = books.account("A100", "Till", "asset");
        const int64_t capital = books.account("C100", "Owner Capital", "equity");
        // March 2025 belongs to the year before the one the tab opens on, so this 1,000 can show
        // up only as an opening balance.
        books.entry(at(2025, 3, 10), {{till, 1000, 0}, {capital, 0, 1000}});
        books.entry(at(2025, 5, 15), {{till, 300, 0}, {capital, 0, 300}});
        books.entry(at(2025, 5, 20), {{capital, 100, 0}, {till, 0, 100}});
        Host<TrialBalanceTab> host(books);
        host.open();
        QVERIFY(host.loaded());
        TrialBalanceTab *tab = host.tab;
        QCOMPARE(header(tab->table()).size(), 3);

        // No stored option: "Closing balance". Choosing "Transactions" while grouped changes nothing on screen.
        QTest::mouseClick(child<QPushButton>(tab, "groupedViewButton"), Qt::LeftButton);
        QVERIFY(host.loaded());
        // The sheet does not block: the test goes on clicking in the tab and reading its table
        // while the sheet is open.
        TrialBalanceDisplaySettingsSheet *sheet = tab->openConfigure();
        QVERIFY(child<QPushButton>(sheet, "closingBalanceSegment")->isChecked());
        QVERIFY(sheet->description().startsWith("Shows one figure per ledger"));
        QTest::mouseClick(child<QPushButton>(sheet, "transactionsSegment"), Qt::LeftButton);
        // Waited for, because the choice is saved to the books and does not have to be in force
        // when the click returns.
        QTRY_VERIFY(tab->options().showTransactions);
        QCOMPARE(books.readSetting(TrialBalanceDisplayOptions::kShowTransactionsKey), std::optional<QString>("1"));
        QVERIFY(sheet->isVisible());
        QVERIFY(sheet->description().startsWith("Shows Opening, Transaction and Closing"));
        QVERIFY(host.loaded());
        // The grouped view keeps its three columns whatever the option says; the stored choice
        // shows once the ledger view is back.
        QCOMPARE(header(tab->table()), QStringList({"Group", "Debit", "Credit"}));
        sheet->close();

        QTest::mouseClick(child<QPushButton>(tab, "ledgerViewButton"), Qt::LeftButton);
        QVERIFY(host.loaded());
        QCOMPARE(header(tab->table()), QStringList({"Account", "Opening Dr", "Opening Cr", "Trans. Dr", "Trans. Cr",
                                                    "Closing Dr", "Closing Cr"}));
        // Till opens at 1,000, takes 300 in and 100 out and closes at 1,200. Owner Capital mirrors
        // it on the credit side. The movement columns are gross, the opening and closing ones net.
        QCOMPARE(rowsNamed(tab->table(), {"Till", "Owner Capital"}),
                 QList<QStringList>({{"Till", "₹1,000.00", "", "₹300.00", "₹100.00", "₹1,200.00", ""},
                                     {"Owner Capital", "", "₹1,000.00", "₹100.00", "₹300.00", "", "₹1,200.00"}}));

        // A period wholly after the last posting: nothing moved, opening equals closing.
        host.dialogs.range = std::pair{QDate(2025, 6, 1), QDate(2025, 6, 30)};
        QTest::mouseClick(child<QPushButton>(tab, "dateRangeButton"), Qt::LeftButton);
        QVERIFY(host.loaded());
        QCOMPARE(rowsNamed(tab->table(), {"Till", "Owner Capital"}),
                 QList<QStringList>({{"Till", "₹1,200.00", "", "", "", "₹1,200.00", ""},
                                     {"Owner Capital", "", "₹1,200.00", "", "", "", "₹1,200.00"}}));
    }

    // The credit is 1000 in each case, so the differences are 0.004, 0.006 and -0.006. The first
    // rounds to nothing and counts as balanced; the other two round to a paisa, shown without a
    // sign.
    void trialBalanceCardRoundsTheDifferenceToPaise()
    {
        struct Case
        {
            double debit;
            const char *title;
            const char *tone;
        };
        for (const Case &c : {Case{1000.004, "Books balance", "positive"},
                              Case{1000.006, "Out of balance by ₹0.01", "negative"},
                              Case{999.994, "Out of balance by ₹0.01", "negative"}}) {
            // New books for each case, as the entries would otherwise add up and change the
            // difference.
            Books books;
            const int64_t a = books.account("A100", "Till", "asset");
            const int64_t b = books.account("C100", "Owner Capital", "equity");
            books.entry(at(2025, 5, 1), {{a, c.debit, 0}, {b, 0, 1000}});
            Host<TrialBalanceTab> host(books);
            host.open();
            QVERIFY(host.loaded());
            // The titles carry a rupee sign, hence the explicit conversion from UTF-8.
            QCOMPARE(host.tab->statusCard()->title(), QString::fromUtf8(c.title));
            QCOMPARE(host.tab->statusCard()->property("tone").toString(), QString(c.tone));
        }
    }

    // An entry another program wrote with an amount the books' totals cannot hold is in none of the figures: the
    // trial balance says so under its card, naming the entry and where to open it, for every period that ends
    // after the entry and for none that ends before it.
    void trialBalanceSaysWhatTheTotalsLeaveOut()
    {
        Books books;
        const int64_t till = books.account("A100", "Till", "asset");
        const int64_t capital = books.account("C100", "Owner Capital", "equity");
        books.entry(at(2025, 3, 10), {{till, 1000, 0}, {capital, 0, 1000}});
        // Written past the program's own tables, as another program would, since the point is an
        // amount of 1e20 that the totals cannot take.
        books.temp.writeElsewhere([&](sql::Executor &ex) {
            ex.execute("INSERT INTO journal_entries (date, narration) VALUES (?, 'Loan from elsewhere')",
                       {at(2025, 6, 1).toSecsSinceEpoch()});
            // lastInsertRowId() is read while the parameters are put together, before this
            // statement runs, so ?1 is the id of the journal entry just added. Using ?1 in both
            // rows ties the two lines to it.
            ex.execute("INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES (?1, ?2, 1e20, 0), "
                       "(?1, ?3, 0, 1e20)",
                       {ex.lastInsertRowId(), till, capital});
        });
        Host<TrialBalanceTab> host(books);
        host.open();
        QVERIFY(host.loaded());
        TrialBalanceTab *tab = host.tab;
        // Both lines of the large entry are left out, so the remaining 1,000 on each side still
        // agrees.
        QCOMPARE(tab->statusCard()->title(), QString("Books balance"));
        QVERIFY(tab->leftOutNotice()->isVisible());
        QCOMPARE(tab->leftOutNotice()->text(),
                 QString("An amount too large for the books' totals is left out of these figures: Journal entry "
                         "\"Loan from elsewhere\" of 01 Jun 2025. Open it from Journal Entries to correct or delete "
                         "it."));
        // The notice quotes a narration that may come from elsewhere. As plain text it is shown
        // letter by letter, and tags in it are not taken as formatting.
        QCOMPARE(tab->leftOutNotice()->textFormat(), Qt::PlainText);
        if (!testsupport::screenshotDir().isEmpty())
            testsupport::saveScreenshots(host.window.get(), "trial_balance_left_out");

        // The year before the entry: nothing of it is in these figures to begin with.
        host.dialogs.year = 2024;
        QTest::mouseClick(child<QPushButton>(tab, "fyButton"), Qt::LeftButton);
        QVERIFY(host.loaded());
        // The entry of 10 March 2025 falls in the year 2024-25, so there are figures to show and
        // the notice is absent for its own reason, not because the tab is empty.
        QCOMPARE(rowsNamed(tab->table(), {"Till"}), QList<QStringList>({{"Till", "₹1,000.00", ""}}));
        QVERIFY(!tab->leftOutNotice()->isVisible());
    }

    // Checks the full statement for one year, then a month with a loss and a month that breaks
    // even.
    void profitAndLossStatementAndCards()
    {
        Books books;
        const int64_t cash = books.systemAccount("cash");
        const int64_t sales = books.account("I100", "Counter Sales", "income", QString("Direct Incomes"));
        const int64_t rent = books.account("E100", "Shop Rent", "expense", QString("Indirect Expenses"));
        books.entry(at(2025, 5, 1), {{cash, 1000, 0}, {sales, 0, 1000}});
        books.entry(at(2025, 5, 2), {{rent, 400, 0}, {cash, 0, 400}});
        Host<ProfitLossTab> host(books);
        host.open();
        QVERIFY(host.loaded());
        ProfitLossTab *tab = host.tab;
        // Rent is in the group Indirect Expenses, so it is not part of gross profit, which stays
        // at 1,000. Net profit takes it off: 1,000 less 400 is 600, or 60.0% of income.
        QCOMPARE(tab->lines(), QStringList({"INCOME", "Counter Sales | ₹1,000.00",
                                            "Total income | ₹1,000.00", "EXPENSES", "Shop Rent | ₹400.00",
                                            "Total expenses | ₹400.00", "OPENING STOCK",
                                            "Opening stock | ₹0.00", "CLOSING STOCK",
                                            "Closing stock (system figure) | ₹0.00", "---", "Gross profit | ₹1,000.00",
                                            "Net profit | ₹600.00"}));
        QCOMPARE(tab->statusCard()->title(), QString("Net profit"));
        QCOMPARE(tab->statusCard()->subtitle(), QString("60.0% of income"));
        QCOMPARE(tab->statusCard()->amount(), QString("₹600.00"));
        // A row opens its account's ledger.
        auto *row = tab->findChildren<AmountRow *>()[0];
        QCOMPARE(row->label(), QString("Counter Sales"));
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(host.ledgers, QList<int64_t>{sales});

        struct Case
        {
            DateRange period;
            const char *title;
            const char *subtitle;
            const char *amount;
            const char *tone;
        };
        // June gets an expense and no income, and July equal amounts of both. They are written
        // after the first read, and setPeriod below makes the tab read them.
        books.entry(at(2025, 6, 1), {{rent, 250, 0}, {cash, 0, 250}});
        books.entry(at(2025, 7, 1), {{cash, 90, 0}, {sales, 0, 90}});
        books.entry(at(2025, 7, 2), {{rent, 90, 0}, {cash, 0, 90}});
        // June has no income to divide by, and the share is given as 0.0%. Its loss of 250 appears
        // without a sign, since the title already says loss. A result of exactly zero, as in July,
        // counts as a profit.
        for (const Case &c : {Case{days(QDate(2025, 6, 1), QDate(2025, 6, 30)), "Net loss", "0.0% of income", "₹250.00", "negative"},
                              Case{days(QDate(2025, 7, 1), QDate(2025, 7, 31)), "Net profit", "0.0% of income", "₹0.00", "positive"}}) {
            QVERIFY(host.reload([&] { tab->setPeriod(c.period); }));
            QCOMPARE(tab->statusCard()->title(), QString(c.title));
            QCOMPARE(tab->statusCard()->subtitle(), QString(c.subtitle));
            QCOMPARE(tab->statusCard()->amount(), QString::fromUtf8(c.amount));
            QCOMPARE(tab->statusCard()->property("tone").toString(), QString(c.tone));
        }
    }

    // Takes a closing stock figure through its whole life: entered, shared by two periods with the
    // same end, cleared with a blank field, and dropped with the reset button. The setting in the
    // books is checked along with the statement.
    void profitAndLossClosingStockByHand()
    {
        Books books;
        Host<ProfitLossTab> host(books);
        host.open();
        QVERIFY(host.loaded());
        ProfitLossTab *tab = host.tab;
        // No postings and no stock.
        QCOMPARE(tab->messageText(), QString("Nothing in this period"));

        // Stock on hand: the statement shows it though nothing was posted; stock that was there all along is no
        // profit.
        books.temp.sync([&](sql::Executor &ex) {
            // Ten pieces at 150 make the stock value of 1,500 used throughout the test.
            ItemsChanges item = ItemsChanges::insert("Tiles");
            item.purchasePrice = 150.0;
            item.openingStock = 10.0;
            books.db().items().insert(ex, item);
        });
        QVERIFY(host.reload([&] { tab->setPeriod(financialYearStarting(2024)); }));
        QCOMPARE(tab->lines(), QStringList({"INCOME", "Total income | ₹0.00", "EXPENSES", "Total expenses | ₹0.00",
                                            "OPENING STOCK", "Opening stock | ₹1,500.00", "CLOSING STOCK",
                                            "Closing stock (system figure) | ₹1,500.00", "---", "Gross profit | ₹0.00",
                                            "Net profit | ₹0.00"}));

        // A figure by hand for the year 2024-25 ...
        ClosingStockDialog *dialog = tab->editStockValue();
        // The field opens with the figure in use, grouped by thousands. There is no reset button
        // yet, because no figure by hand is stored.
        QCOMPARE(dialog->field()->text(), QString("1,500.00"));
        QVERIFY(!dialog->resetButton());
        // Text that is not a number keeps the dialog open with a message, so the same dialog can
        // be used again for the next try.
        dialog->field()->setText("abc");
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->errorText(), QString("Stock value: a number, or blank for the system figure"));
        // Outer spaces, the rupee sign and the thousands comma are all accepted, and the stored
        // text below is the bare number.
        dialog->field()->setText(" ₹ 15,000 ");
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        QVERIFY(host.loaded());
        // The key is made from the moment the period ends, which for the year 2024-25 is 1 April
        // 2025 at midnight. The start of the period has no part in it.
        const QString key = stockValueOverrideKey(QDateTime(QDate(2025, 4, 1), QTime(0, 0)));
        QCOMPARE(key, QString("stock_value_override_2025-04-01T00:00:00.000"));
        // The save may still be under way when the first wait ends, so the test waits for the
        // stored value and then for the tab once more.
        QTRY_COMPARE(books.readSetting(key), std::optional<QString>("15000.0"));
        QVERIFY(host.loaded());
        QVERIFY2(tab->lines().contains("Closing stock (entered manually) | ₹15,000.00"), qPrintable(tab->lines().join('\n')));
        // Closing stock of 15,000 less opening stock of 1,500 is 13,500, and nothing else was
        // posted.
        QVERIFY(tab->lines().contains("Net profit | ₹13,500.00"));
        QCOMPARE(child<QLabel>(child<AmountRow>(tab, "closingStockRow"), "amountRowSub")->text(),
                 QString("System figure: ₹1,500.00"));

        // ... applies to March 2025, which ends on the same day.
        QVERIFY(host.reload([&] { tab->setPeriod(days(QDate(2025, 3, 1), QDate(2025, 3, 31))); }));
        QVERIFY(tab->lines().contains("Closing stock (entered manually) | ₹15,000.00"));
        QVERIFY(tab->figures()->closingStockOverridden);
        // The system figure is kept beside the one entered by hand, which lets the row show both.
        QCOMPARE(tab->figures()->systemClosingStock, 1500.0);

        // Cancel changes nothing; a blank field goes back to the system figure.
        dialog = tab->editStockValue();
        // The reset button is there now that a figure by hand is stored.
        QVERIFY(dialog->resetButton());
        dialog->reject();
        QCOMPARE(books.readSetting(key), std::optional<QString>("15000.0"));
        dialog = tab->editStockValue();
        dialog->field()->clear();
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        // Clearing the field removes the setting; it is not stored as an empty text or as zero.
        QTRY_COMPARE(books.readSetting(key), std::optional<QString>());
        QVERIFY(host.loaded());
        QVERIFY(tab->lines().contains("Closing stock (system figure) | ₹1,500.00"));

        // "Use system value" drops a kept figure; a stored text that is no number is ignored.
        books.setting(key, "12.5");
        QVERIFY(host.reload([&] { tab->setPeriod(days(QDate(2025, 3, 1), QDate(2025, 3, 31))); }));
        QVERIFY(tab->lines().contains("Closing stock (entered manually) | ₹12.50"));
        dialog = tab->editStockValue();
        QTest::mouseClick(dialog->resetButton(), Qt::LeftButton);
        QTRY_COMPARE(books.readSetting(key), std::optional<QString>());
        books.setting(key, "lots");
        QVERIFY(host.reload([&] { tab->setPeriod(financialYearStarting(2024)); }));
        QVERIFY(tab->lines().contains("Closing stock (system figure) | ₹1,500.00"));
    }

    // Starts with a company without postings and builds up to sides that differ, checking the
    // whole statement as well as when the difference card appears.
    void balanceSheetSectionsGroupsAndTheDifferenceCard()
    {
        Books books;
        Host<BalanceSheetTab> host(books, at(2025, 6, 30, 9));
        host.open();
        QVERIFY(host.loaded());
        BalanceSheetTab *tab = host.tab;
        QCOMPARE(child<QLabel>(tab, "asOfText")->text(), QString("As at 30 Jun 2025"));
        // A new company.
        QCOMPARE(tab->lines(), QStringList({"ASSETS", "Total assets | ₹0.00", "LIABILITIES", "No liabilities posted",
                                            "Total liabilities | ₹0.00", "EQUITY", "No equity posted",
                                            "Profit / (loss) for the period | ₹0.00", "Total equity | ₹0.00", "---",
                                            "Total liabilities & equity | ₹0.00"}));
        // A null card means that the sides agree.
        QVERIFY(!tab->statusCard());

        const int64_t till = books.account("A100", "Till", "asset");
        const int64_t capital = books.account("C100", "Owner Capital", "equity", QString("Capital"));
        const int64_t loan = books.account("C200", "Partner Loan", "equity", QString("Loans"));
        const int64_t extra = books.account("C300", "Extra Capital", "equity", QString("Capital"));
        const int64_t reserve = books.account("C400", "Reserve", "equity");
        const int64_t sales = books.account("I100", "Counter Sales", "income");
        // Posted at 23:00, while the clock and the date asked for stand at 9:00: the sheet takes
        // in the whole day. The five credits, 500, 200, 100, 150 and 50, add up to the debit of
        // 1,000.
        books.entry(at(2025, 6, 30, 23), {{till, 1000, 0}, {capital, 0, 500}, {loan, 0, 200}, {extra, 0, 100}, {reserve, 0, 150}, {sales, 0, 50}});
        // The next day does not count.
        books.entry(QDateTime(QDate(2025, 7, 1), QTime(0, 0)), {{till, 70, 0}, {sales, 0, 70}});
        QVERIFY(host.reload([&] { tab->setAsOf(at(2025, 6, 30, 9)); }));
        // Groups appear in the order of their first account, and Extra Capital joins Owner Capital
        // although Partner Loan has a code between theirs. Reserve has no group and goes under
        // Other. The sales of 50 enter equity as the profit.
        QCOMPARE(tab->lines(), QStringList({"ASSETS", "Till | ₹1,000.00", "Total assets | ₹1,000.00", "LIABILITIES",
                                            "No liabilities posted", "Total liabilities | ₹0.00", "EQUITY",
                                            "Owner Capital | ₹500.00", "Extra Capital | ₹100.00",
                                            "Total Capital | ₹600.00", "Partner Loan | ₹200.00", "Total Loans | ₹200.00",
                                            "Reserve | ₹150.00", "Total Other | ₹150.00",
                                            "Profit / (loss) for the period | ₹50.00", "Total equity | ₹1,000.00",
                                            "---", "Total liabilities & equity | ₹1,000.00"}));
        QVERIFY(!tab->statusCard());
        auto *row = tab->findChildren<AmountRow *>()[0];
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(host.ledgers, QList<int64_t>{till});

        // A picked day, at midnight.
        host.dialogs.day = QDate(2025, 7, 1);
        QTest::mouseClick(child<QToolButton>(tab, "asOfButton"), Qt::LeftButton);
        QVERIFY(host.loaded());
        QCOMPARE(tab->asOf(), QDateTime(QDate(2025, 7, 1), QTime(0, 0)));
        // The entry at midnight on 1 July now counts, which adds 70 to the 1,000.
        QVERIFY2(tab->lines().contains("Till | ₹1,070.00"), qPrintable(tab->lines().join('\n')));
        host.dialogs.day.reset();
        // A dismissed dialog leaves the date as it was.
        QTest::mouseClick(child<QToolButton>(tab, "asOfButton"), Qt::LeftButton);
        QCOMPARE(tab->asOf(), QDateTime(QDate(2025, 7, 1), QTime(0, 0)));

        // Sides apart by 0.004: no card; by -0.006: the card with a paisa.
        books.entry(at(2025, 7, 2), {{till, 0.004, 0}});
        QVERIFY(host.reload([&] { tab->setAsOf(at(2025, 7, 2)); }));
        QVERIFY(!tab->statusCard());
        books.entry(at(2025, 7, 3), {{till, 0, 0.01}});
        QVERIFY(host.reload([&] { tab->setAsOf(at(2025, 7, 3)); }));
        QVERIFY(tab->statusCard());
        QCOMPARE(tab->statusCard()->title(), QString("Sides differ by ₹0.01"));
        QCOMPARE(tab->statusCard()->subtitle(), QString("Try Rebuild ledger in Business Profile."));
    }

    // Gives each month its own mix of output and input tax and compares the card's title, amount
    // and tone; for November the full list of rows is compared too.
    void gstLiabilityCard()
    {
        Books books;
        const int64_t cash = books.systemAccount("cash");
        const int64_t outCgst = books.systemAccount("output_cgst");
        const int64_t outIgst = books.systemAccount("output_igst");
        const int64_t inSgst = books.systemAccount("input_sgst");
        const int64_t inIgst = books.systemAccount("input_igst");
        // November: equal output and input; October: input ahead by 1,250.50; September: tax to pay.
        books.entry(at(2025, 11, 5), {{cash, 180, 0}, {outCgst, 0, 90}, {outIgst, 0, 90}});
        // Input SGST of 180 is set against CGST and IGST of 90 each. The card compares the totals,
        // so the kinds of tax need not match.
        books.entry(at(2025, 11, 6), {{inSgst, 180, 0}, {cash, 0, 180}});
        books.entry(at(2025, 10, 5), {{inIgst, 1500.5, 0}, {cash, 0, 1500.5}});
        books.entry(at(2025, 10, 6), {{cash, 250, 0}, {outCgst, 0, 250}});
        books.entry(at(2025, 9, 6), {{cash, 500, 0}, {outIgst, 0, 500}});
        // Exactly at the end of November: December's.
        books.entry(QDateTime(QDate(2025, 12, 1), QTime(0, 0)), {{cash, 10, 0}, {outCgst, 0, 10}});
        Host<GstLiabilityTab> host(books, at(2026, 1, 20));
        host.open();
        QVERIFY(host.loaded());
        GstLiabilityTab *tab = host.tab;
        // The tab opens on the calendar month of the clock, unlike the trial balance, which opens
        // on the financial year.
        QCOMPARE(tab->period(), days(QDate(2026, 1, 1), QDate(2026, 1, 31)));
        struct Case
        {
            int month;
            const char *title;
            const char *amount;
            const char *tone;
            QStringList rows;
        };
        // Each month stands alone: October ends 1,500.50 less 250 ahead, yet November shows 0.00
        // and not the 1,250.50. Equal sides count as credit carried forward, and the title changes
        // to payable only when output is ahead, as in September.
        const std::vector<Case> cases{
            {1, "Input credit carried forward", "₹0.00", "positive", {}},
            {11, "Input credit carried forward", "₹0.00", "positive",
             {"OUTPUT TAX (on your sales)", "CGST | ₹90.00", "SGST | ₹0.00", "IGST | ₹90.00", "Total output | ₹180.00",
              "INPUT CREDIT (on your purchases)", "CGST | ₹0.00", "SGST | ₹180.00", "IGST | ₹0.00",
              "Total input | ₹180.00"}},
            {10, "Input credit carried forward", "₹1,250.50", "positive", {}},
            {9, "GST payable this period", "₹500.00", "caution", {}},
        };
        for (const Case &c : cases) {
            // January belongs to 2026 and the other months to 2025. Going a month on and a day
            // back gives the last day whatever the month's length, such as 30 November.
            const QDate first(c.month == 1 ? 2026 : 2025, c.month, 1);
            QVERIFY(host.reload([&] { tab->setPeriod(days(first, first.addMonths(1).addDays(-1))); }));
            QCOMPARE(tab->statusCard()->title(), QString(c.title));
            QCOMPARE(tab->statusCard()->subtitle(), QString("Output tax collected less input credit claimed"));
            QCOMPARE(tab->statusCard()->amount(), QString::fromUtf8(c.amount));
            QCOMPARE(tab->statusCard()->property("tone").toString(), QString(c.tone));
            // An empty list means that the rows are not compared for that case, not that the tab
            // has none.
            if (!c.rows.isEmpty())
                QCOMPARE(tab->lines(), c.rows);
        }
    }

    // Follows the print button from the click to the closed preview, then repeats the click and
    // leaves the tab before the document is ready.
    void printButtonsOpenThePreviewWhichPrintsAndShares()
    {
        Books books;
        const int64_t till = books.account("A100", "Till", "asset");
        const int64_t capital = books.account("C100", "Owner Capital", "equity");
        books.entry(at(2024, 5, 1), {{till, 500, 0}, {capital, 0, 500}});
        Host<TrialBalanceTab> host(books, at(2024, 12, 10));
        host.open();
        QVERIFY(host.loaded());
        PdfPrintButton *button = host.tab->pdfButton();
        QTest::mouseClick(child<QToolButton>(button, "pdfPrintToolButton"), Qt::LeftButton);
        // Checked straight after the click, before the document can have arrived: the button is
        // busy from the start, not just while the preview is open.
        QVERIFY(button->isBusy());
        QTRY_COMPARE(host.pdfs.size(), 1);
        QCOMPARE(host.pdfs[0].title, QString("Trial Balance"));
        QCOMPARE(host.pdfs[0].fileName, QString("trial_balance.pdf"));
        QVERIFY(host.pdfs[0].bytes.startsWith("%PDF"));
        // The year that opened with the tab runs to 31 Mar 2025; the statement claims no day after today.
        QVERIFY(testsupport::PdfProbe(host.pdfs[0].bytes).flatText().contains("As at 10 Dec 2024"));
        // Still busy, because the preview is open.
        QVERIFY(button->isBusy());
        host.preview->print();
        host.preview->share();
        QCOMPARE(host.printer.jobs.size(), 1);
        QCOMPARE(host.printer.jobs[0].jobName, QString("trial_balance.pdf"));
        QCOMPARE(host.share.files.size(), 1);
        QCOMPARE(host.share.files[0].fileName, QString("trial_balance.pdf"));
        // What is shared is the document that was handed to the preview, byte for byte; it is not
        // built a second time.
        QCOMPARE(host.share.files[0].bytes, host.pdfs[0].bytes);
        // Leaving the preview frees the button.
        delete host.preview;
        // Without this the Host's destructor would delete the preview again.
        host.preview = nullptr;
        QVERIFY(!button->isBusy());

        // Leaving the tab before the document is ready opens nothing: the books are held until the tab is left.
        {
            // The inner block decides the order: the worker is held before the click and let go at
            // the closing brace, after the tab is hidden, so the document cannot be finished
            // early.
            testsupport::HeldWorker reading(books.db());
            QTest::mouseClick(child<QToolButton>(button, "pdfPrintToolButton"), Qt::LeftButton);
            host.tab->hide();
        }
        // The button must come free even though no preview was opened whose closing would free it.
        // The count stays at 1 and the message bar stays empty.
        QTRY_VERIFY(!button->isBusy());
        QCOMPARE(host.pdfs.size(), 1);
        QCOMPARE(host.bar->text(), QString());
    }

    // Compares phrases in the PDF with the figures for stock worth 1,500 and no postings.
    void profitAndLossPrintsWhatTheTabShows()
    {
        Books books;
        books.temp.sync([&](sql::Executor &ex) {
            ItemsChanges item = ItemsChanges::insert("Tiles");
            item.purchasePrice = 150.0;
            item.openingStock = 10.0;
            books.db().items().insert(ex, item);
        });
        Host<ProfitLossTab> host(books, at(2024, 12, 10));
        host.open();
        QVERIFY(host.loaded());
        QTest::mouseClick(child<QToolButton>(host.tab->pdfButton(), "pdfPrintToolButton"), Qt::LeftButton);
        QTRY_COMPARE(host.pdfs.size(), 1);
        QCOMPARE(host.pdfs[0].title, QString("Profit & Loss"));
        QCOMPARE(host.pdfs[0].fileName, QString("profit_and_loss.pdf"));
        const QString text = testsupport::PdfProbe(host.pdfs[0].bytes).flatText();
        // The amounts come without a rupee sign here. The period is printed to its end on 31 March
        // 2025 although the clock says 10 December 2024, unlike the trial balance, which stops at
        // today.
        for (const char *phrase : {"1 Apr 2024 to 31 Mar 2025", "Opening stock 1,500.00",
                                   "Closing stock (system figure) 1,500.00", "Net profit 0.00"})
            QVERIFY2(text.contains(QString::fromUtf8(phrase)), qPrintable(text));
        // For looking at them: VARNELO_SCREENSHOT_DIR names a folder to keep the tab and the document in.
        if (const QString dir = testsupport::screenshotDir(); !dir.isEmpty()) {
            // Runs only when the folder is named; the checks above do not depend on it.
            testsupport::saveScreenshot(host.tab, "profit_and_loss_tab.png");
            QFile pdf(dir + "/profit_and_loss.pdf");
            if (pdf.open(QIODevice::WriteOnly))
                pdf.write(host.pdfs[0].bytes);
        }
    }

    // Checks the balance sheet's document, then a print button on its own whose build fails.
    void balanceSheetPdfAndAFailedBuild()
    {
        Books books;
        Host<BalanceSheetTab> host(books, at(2025, 3, 31));
        host.open();
        QVERIFY(host.loaded());
        QTest::mouseClick(child<QToolButton>(host.tab->pdfButton(), "pdfPrintToolButton"), Qt::LeftButton);
        QTRY_COMPARE(host.pdfs.size(), 1);
        QCOMPARE(host.pdfs[0].title, QString("Balance Sheet"));
        QCOMPARE(host.pdfs[0].fileName, QString("balance_sheet.pdf"));

        // A build that fails says so and leaves the button ready.
        QWidget window;
        // The button is given no message bar, just this window as its parent, so the bar has to
        // sit in the same window for the failure to show up in it.
        auto *layout = new QVBoxLayout(&window);
        auto *bar = new MessageBar(&window);
        bool opened = false;
        // The build returns a future that already holds an exception, so the failure takes the
        // same path as one raised while a document is being built.
        auto *button = new PdfPrintButton(
            "Trial Balance", "trial_balance.pdf",
            [] { return QtFuture::makeExceptionalFuture<QByteArray>(std::make_exception_ptr(std::runtime_error("The disk is full."))); },
            [&opened](const QString &, const QByteArray &, const QString &) -> QWidget * {
                opened = true;
                return nullptr;
            },
            &window);
        layout->addWidget(button);
        layout->addWidget(bar);
        window.show();
        button->press();
        QTRY_VERIFY(!button->isBusy());
        // The callback that would open a preview must not run when there is no document.
        QVERIFY(!opened);
        // The text of the exception is passed on to the user after a fixed opening.
        QCOMPARE(bar->text(), QString("Could not build PDF: The disk is full."));
    }
};

// As the class with Q_OBJECT is declared in this .cpp file, its .moc file has to be included after
// it.
VARNELO_QTEST(StatementsTabsTest)
#include "statements_tabs_test.moc"
