/*
 * Checks that open report screens pick up bills saved through another connection to the same
 * database file, as a second program window would save them. TwoWindows holds both connections and
 * writes posted bills through either; Shown puts a screen in a window and counts its returns to
 * the spinner. A typical test seeds bills, waits for the first load, notes what is shown, saves
 * through the second connection and calls look(). It then waits for the new figures. Scroll
 * position, chosen row and spinner count must survive the reload, and bursts of saves or hidden
 * tabs must not cause needless reads.
 */
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/vouchers/invoice_form_queries_worker.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "features/common/painted_rows.h"
#include "features/common/period_bar.h"
#include "features/common/report_rows.h"
#include "features/reports/ageing_tab.h"
#include "features/reports/balance_sheet_tab.h"
#include "features/reports/gst_liability_tab.h"
#include "features/reports/gstr1_tab.h"
#include "features/reports/input_credit_tab.h"
#include "features/reports/item_stock_ledger_screen.h"
#include "features/reports/profit_loss_tab.h"
#include "features/reports/registers_tab.h"
#include "features/reports/report_parts.h"
#include "features/reports/stock_tab.h"
#include "features/reports/trial_balance_tab.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/screenshots.h"
#include "support/seed_rows.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Mid-January makes December the previous month but still part of the year from April 2025.
// Monthly tabs have to step back once to see the December bills, while yearly reports include them
// from the start.
const QDateTime kNow(QDate(2026, 1, 15), QTime(18, 0));

QDateTime december(int day)
{
    return QDateTime(QDate(2025, 12, day), QTime(11, 0));
}

// Two windows of one company: two connections to its file. The first holds the screens; it looks at the file for
// the second's commits only when the test asks (as it does once a second by itself), so that what is on screen
// before and after the look is known.
struct TwoWindows
{
    // Declared first because the context is built from it, and destroyed last, after the second
    // connection to its file.
    testsupport::TempDatabase first;
    std::unique_ptr<AppDatabase> second;
    testsupport::TestCompanyContext context{first.db(), kNow};
    int64_t buyer = 0, supplier = 0, item = 0;
    int64_t number = 0;

    TwoWindows()
    {
        // Turns off the regular look at the file, so that commits of the second connection stay
        // unnoticed until look() is called.
        first.db().connection().setOutsideCommitPoll(0);
        first.sync([&](sql::Executor &ex) {
            ensureAccountingReady(ex, first.db());
            buyer = testsupport::insertParty(ex, first.db(), "Buyer", "customer");
            supplier = testsupport::insertParty(ex, first.db(), "Mill", "supplier");
            // Gives both parties the same state as the company setting below, which matches the
            // equal CGST and SGST amounts that bill() writes. The GSTIN places the sales in the
            // B2B table of GSTR-1. There is no WHERE clause, so this has to run after both parties
            // are inserted.
            ex.execute("UPDATE parties SET gstin = '27AAAAA0000A1Z5', state_code = '27'");
            ex.execute("INSERT INTO app_settings (key, value) VALUES ('state_code', '27')");
            item = testsupport::insertItem(ex, first.db(), "Cotton", 1000, 18);
        });
        // Opened after the seeding, so the second connection starts with the parties, the item and
        // the settings already in the file.
        second = AppDatabase::open(first.path());
    }
    // Closes the second connection while the first and its temporary file still exist.
    ~TwoWindows() { second->close(); }

    // A bill as the invoice form saves and posts it, one line of the item at 18 %, nothing paid.
    static int64_t bill(sql::Executor &ex, AppDatabase &db, const char *type, int64_t party, int64_t item,
                        const QDateTime &date, double taxable)
    {
        // With a taxable value of 1000 the line has quantity 1 at rate 1000, CGST 90 and SGST 90,
        // and the bill totals 1180. With 500 the quantity is 0.5 and the total 590. The 0 passed
        // as number is not what the bill ends up with: the third sale in the ageing test reads
        // INV-3.
        invoiceform::NewInvoiceRows rows;
        rows.voucher = VouchersChanges::insert(type, 0, date, taxable * 1.18);
        rows.voucher.partyId = std::optional<int64_t>(party);
        rows.voucher.subtotal = taxable;
        rows.voucher.taxAmount = taxable * 0.18;
        // With nothing paid, the whole total stays outstanding, which the ageing and debtor
        // figures rely on.
        rows.voucher.amountPaid = 0.0;
        VoucherLinesChanges line = VoucherLinesChanges::insert(0, item, taxable / 1000, 1000, taxable, taxable * 1.18);
        line.gstRate = 18.0;
        line.cgst = taxable * 0.09;
        line.sgst = taxable * 0.09;
        rows.lines = {line};
        return invoiceform::writeNewInvoice(ex, db, rows);
    }
    void saleHere(const QDateTime &date, double taxable)
    {
        // A commit on the first connection is noticed by its own screens without look().
        first.sync([&](sql::Executor &ex) { bill(ex, first.db(), "sale", buyer, item, date, taxable); });
    }
    void purchaseHere(const QDateTime &date, double taxable)
    {
        first.sync([&](sql::Executor &ex) { bill(ex, first.db(), "purchase", supplier, item, date, taxable); });
    }
    void saleThere(const QDateTime &date, double taxable)
    {
        // Commits through the second connection, so the first window's screens keep their old
        // figures until look() is called.
        second->runSync([&](sql::Executor &ex) { bill(ex, *second, "sale", buyer, item, date, taxable); });
    }
    void purchaseThere(const QDateTime &date, double taxable)
    {
        second->runSync([&](sql::Executor &ex) { bill(ex, *second, "purchase", supplier, item, date, taxable); });
    }
    // The first window's look at the file, as its worker takes it every second.
    void look() { first.db().connection().lookForOutsideCommit().waitForFinished(); }
};

// A screen in a shown window, with every switch of its states to the spinner counted.
struct Shown
{
    // Owns the screen too, since adding it to the layout makes it a child of this window. Declare
    // a Shown after its TwoWindows, so that the screen is destroyed before the database it reads.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    int spinners = 0;

    explicit Shown(QWidget *screen, QSize size = {900, 700})
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(screen);
        window->resize(size);
        window->show();
        // The screen must contain a stack of this name, as the spinner count comes from its page
        // changes. The handler captures this, so a Shown has to stay where it was built.
        auto *states = screen->findChild<QStackedWidget *>(QStringLiteral("pageStates"));
        // The page's first state is its spinner.
        QObject::connect(states, &QStackedWidget::currentChanged, window.get(), [this](int index) {
            if (index == 0)
                ++spinners;
        });
    }
};

// Joins the lines of all value cards into one list, each in the form "label | value". The tests
// pick entries by position, so the order of the cards matters.
QStringList cardLines(QWidget *tab)
{
    QStringList out;
    for (QWidget *card : tab->findChildren<QWidget *>(QStringLiteral("valueCard")))
        out << reportparts::valueCardLines(card);
    return out;
}

} // namespace

class ReportFollowTest : public QObject
{
    Q_OBJECT
private slots:
    // The GSTR-1 tab stepped back to December, scrolled down, shows a sale the other window saves there once the
    // file is looked at: still December, still where it was scrolled to, no spinner in between.
    void anOpenGstr1TabShowsAnotherWindowsSale()
    {
        TwoWindows books;
        // The days run from 1 to 28 and then from 1 to 12, so all forty sales fall in December.
        // That many rows make the page taller than the window, which gives the test something to
        // scroll.
        for (int i = 0; i < 40; ++i)
            books.saleHere(december(1 + i % 28), 1000);
        // Pictures, when asked for, in the program's own look.
        std::optional<testsupport::ScreenshotLooks> looks;
        if (!testsupport::screenshotDir().isEmpty()) {
            looks.emplace();
            looks->use(Brightness::light);
        }
        auto *tab = new Gstr1Tab(books.context, PeriodDialogs::standard(), {});
        Shown shown(tab, {800, 500});
        QTRY_VERIFY(tab->isLoaded());
        // The tab opens on January, which has no bills; one step back reaches December.
        tab->stepper()->step(-1);
        QTRY_VERIFY(tab->isLoaded() && tab->table(QStringLiteral("b2bTable")));
        QCOMPARE(cardLines(tab).first(), QString("Invoices | 40"));
        QScrollBar *scroll = tab->findChild<QScrollArea *>(QStringLiteral("statementScroll"))->verticalScrollBar();
        QVERIFY(scroll->maximum() > 300);
        scroll->setValue(300);
        // Taken after the step to December, so spinners shown while changing the month do not
        // count against the reload.
        const int spinners = shown.spinners;
        QVERIFY(testsupport::saveScreenshot(shown.window.get(), QStringLiteral("gstr1-before-another-window.png")));

        books.saleThere(december(20), 2500);
        // Lets the first connection's worker finish what it has queued. The count must still be
        // 40, because the file has not been looked at yet.
        testsupport::drainWorker(books.first.db());
        QCOMPARE(cardLines(tab).first(), QString("Invoices | 40"));
        books.look();
        QTRY_COMPARE(cardLines(tab).first(), QString("Invoices | 41"));
        QTRY_VERIFY(tab->isLoaded());
        // Forty sales of 1000 plus one of 2500 make 42,500.
        QCOMPARE(cardLines(tab).at(1), QString("Total taxable value | \u20b942,500.00"));
        QCOMPARE(tab->table(QStringLiteral("b2bTable"))->rows().size(), size_t(41));
        QCOMPARE(tab->stepper()->month(), QDate(2025, 12, 1));
        // The rows are rebuilt by the reload, yet the scroll bar must keep its value.
        QCOMPARE(scroll->value(), 300);
        QCOMPARE(shown.spinners, spinners);
        QVERIFY(testsupport::saveScreenshot(shown.window.get(), QStringLiteral("gstr1-after-another-window.png")));
    }

    // Every other report tab, and the item stock ledger, shows what the other window saved (a sale and a purchase
    // in December) once the file is looked at, without a spinner in between.
    void everyReportFollowsAnotherWindow()
    {
        struct Case
        {
            // Passed to the QVERIFY2 checks, so that a failure there tells which report it came
            // from.
            const char *name;
            std::function<QWidget *(TwoWindows &)> make;
            std::function<bool(QWidget *)> loaded;
            std::function<QString(QWidget *)> figure;
            QString before;
            QString after;
        };
        // The cast is unchecked, so this may be used just for cases whose make returns a
        // StatementTab.
        const auto statement = [](QWidget *w) { return static_cast<StatementTab *>(w)->isLoaded(); };
        const auto lineWith = [](const QString &label) {
            return [label](QWidget *w) {
                for (const QString &line : static_cast<StatementTab *>(w)->lines())
                    if (line.startsWith(label))
                        return line;
                // An empty text while the line is missing lets QTRY_COMPARE keep waiting instead
                // of failing at once.
                return QString();
            };
        };
        // Each case starts with a sale of 1000 and a purchase of 500, then gets a sale of 2000 and
        // a purchase of 800. Purchases go from 500 to 1300, output tax at 18 % from 180 to 540,
        // and debtors from 1180 to 3540. The trial balance first has debits of 1180 + 500 + 90 =
        // 1770, matched by credits of 1000 + 180 + 590. Afterwards both sides come to 5074.
        const QList<Case> cases = {
            {"Input Credit",
             [](TwoWindows &b) {
                 auto *tab = new InputCreditTab(b.context, PeriodDialogs::standard(), {});
                 // This tab works by month and opens on January, so it is moved to December, where
                 // the bills are.
                 tab->stepper()->step(-1);
                 return tab;
             },
             statement, [](QWidget *w) { return cardLines(w).value(0); }, "Taxable value | \u20b9500.00",
             "Taxable value | \u20b91,300.00"},
            {"GST Liability",
             [](TwoWindows &b) {
                 auto *tab = new GstLiabilityTab(b.context, PeriodDialogs::standard(), {});
                 // The end is exclusive: the start of 1 January closes a period that covers all of
                 // December.
                 tab->setPeriod({QDate(2025, 12, 1).startOfDay(), QDate(2026, 1, 1).startOfDay()});
                 return tab;
             },
             statement, lineWith("Total output"), "Total output | \u20b9180.00", "Total output | \u20b9540.00"},
            {"Profit & Loss",
             [](TwoWindows &b) { return new ProfitLossTab(b.context, PeriodDialogs::standard(), {}); }, statement,
             lineWith("Total income"), "Total income | \u20b91,000.00", "Total income | \u20b93,000.00"},
            {"Balance Sheet",
             [](TwoWindows &b) { return new BalanceSheetTab(b.context, PeriodDialogs::standard(), {}); }, statement,
             lineWith("Sundry Debtors"), "Sundry Debtors | \u20b91,180.00", "Sundry Debtors | \u20b93,540.00"},
            {"Trial Balance",
             [](TwoWindows &b) { return new TrialBalanceTab(b.context, PeriodDialogs::standard(), {}); }, statement,
             [](QWidget *w) { return static_cast<TrialBalanceTab *>(w)->statusCard()->subtitle(); },
             "Debits \u20b91,770.00 \u00b7 Credits \u20b91,770.00", "Debits \u20b95,074.00 \u00b7 Credits \u20b95,074.00"},
            {"Registers",
             [](TwoWindows &b) { return new RegistersTab(b.context, PeriodDialogs::standard(), {}, {}); }, statement,
             [](QWidget *w) { return static_cast<RegistersTab *>(w)->summaryLines().value(0); }, "1 bills", "2 bills"},
            {"Ageing", [](TwoWindows &b) { return new AgeingTab(b.context, {}); },
             [](QWidget *w) { return static_cast<AgeingTab *>(w)->receivable()->isLoaded(); },
             [](QWidget *w) {
                 // The receivable side counts sales with their tax: 1180 at first, then 1180 +
                 // 2360 = 3540.
                 return static_cast<AgeingTab *>(w)->receivable()->findChild<QLabel *>("totalAmount")->text();
             },
             "\u20b91,180.00", "\u20b93,540.00"},
            {"Stock", [](TwoWindows &b) { return new StockTab(b.context, {}); },
             [](QWidget *w) { return static_cast<StockTab *>(w)->isLoaded(); },
             [](QWidget *w) {
                 // Quantities are the taxable value divided by the rate of 1000. First 0.5 bought
                 // less 1 sold gives -0.5, then 0.8 bought and 2 sold bring it to -1.7.
                 return static_cast<StockTab *>(w)->model()->index(0).data(reportrows::trailingRole).toString();
             },
             "-0.5 PCS", "-1.7 PCS"},
            {"Stock Ledger", [](TwoWindows &b) { return new ItemStockLedgerScreen(b.context, b.item, {}); },
             [](QWidget *w) { return static_cast<ItemStockLedgerScreen *>(w)->isLoaded(); },
             [](QWidget *w) {
                 // The ledger has one row per bill, sales and purchases alike, so two bills become
                 // four.
                 return QString::number(static_cast<ItemStockLedgerScreen *>(w)->model()->rowCount()) +
                        QStringLiteral(" rows");
             },
             "2 rows", "4 rows"},
        };
        for (const Case &c : cases) {
            // Fresh books for each report keep the figures of one case out of the next.
            TwoWindows books;
            books.saleHere(december(2), 1000);
            books.purchaseHere(december(3), 500);
            QWidget *screen = c.make(books);
            Shown shown(screen);
            QTRY_VERIFY2(c.loaded(screen), c.name);
            QTRY_COMPARE(c.figure(screen), c.before);
            // The count is taken once the first figures are on screen, so the spinner of the first
            // load is left out.
            const int spinners = shown.spinners;
            books.saleThere(december(9), 2000);
            books.purchaseThere(december(9), 800);
            // One look covers both commits made through the second connection.
            books.look();
            QTRY_COMPARE(c.figure(screen), c.after);
            QTRY_VERIFY2(c.loaded(screen), c.name);
            QVERIFY2(shown.spinners == spinners, c.name);
        }
    }

    // With the clock standing still, a sale saved in the very second the list reads (by the other window or by
    // this one) is in the re-read its commit causes: now is the whole of its second.
    void theAgeingCountsASaleOfTheSameSecond()
    {
        TwoWindows books;
        books.saleHere(december(2), 1000);
        auto *tab = new AgeingTab(books.context, {});
        Shown shown(tab);
        const auto total = [tab] { return tab->receivable()->findChild<QLabel *>("totalAmount")->text(); };
        QTRY_VERIFY(tab->receivable()->isLoaded());
        QTRY_COMPARE(total(), QString("\u20b91,180.00"));
        // The sale carries exactly the clock's time. A query that took bills strictly before now
        // would leave it out, and as the clock does not move, no later read would bring it in.
        // With 500 + 18 % the total grows by 590 to 1770.
        books.saleThere(kNow, 500);
        books.look();
        QTRY_COMPARE(total(), QString("\u20b91,770.00"));
        // Saved in this window, so no look() follows. It adds 118, which makes 1888.
        books.saleHere(kNow, 100);
        QTRY_COMPARE(total(), QString("\u20b91,888.00"));
        QTRY_VERIFY(tab->receivable()->isLoaded());
        auto *list = tab->receivable()->findChild<QListView *>("ageingList");
        QCOMPARE(list->model()->rowCount(), 3);
        // The oldest bill comes first, so the last sale is in row 2. Its number continues after
        // the sale saved through the other connection, and its age is 0 days.
        QCOMPARE(list->model()->index(2, 0).data(reportrows::subtitleRole).toString(),
                 QString("INV-3 \u2022 15 Jan 2026 \u2022 0 days"));
        QVERIFY(testsupport::saveScreenshot(shown.window.get(), QStringLiteral("ageing-after-a-save-that-second.png")));
    }

    // The chosen row stays on its entry when a back-dated save from the other window moves it, so Enter opens what
    // the user chose; the list stays where it was scrolled to.
    void theChosenRowFollowsItsEntry()
    {
        struct Case
        {
            const char *name;
            std::function<QWidget *(TwoWindows &)> make;
            std::function<bool(QWidget *)> loaded;
            std::function<QAbstractItemView *(QWidget *)> view;
            // Each save has to add exactly one row, and it must sort above the row that was last;
            // the checks on the row count and position depend on both.
            std::function<void(TwoWindows &)> save;
        };
        const QList<Case> cases = {
            {"Ageing", [](TwoWindows &b) { return new AgeingTab(b.context, {}); },
             [](QWidget *w) { return static_cast<AgeingTab *>(w)->receivable()->isLoaded(); },
             [](QWidget *w) {
                 return static_cast<QAbstractItemView *>(
                     static_cast<AgeingTab *>(w)->receivable()->findChild<QListView *>("ageingList"));
             },
             [](TwoWindows &b) { b.saleThere(december(1), 300); }},
            {"Stock Ledger", [](TwoWindows &b) { return new ItemStockLedgerScreen(b.context, b.item, {}); },
             [](QWidget *w) { return static_cast<ItemStockLedgerScreen *>(w)->isLoaded(); },
             [](QWidget *w) {
                 // The back-dated purchase of 1 December goes above the three rows from 2 to 4
                 // December, so the chosen row moves from 2 to 3.
                 return static_cast<QAbstractItemView *>(w->findChild<QListView *>("stockLedgerList"));
             },
             [](TwoWindows &b) { b.purchaseThere(december(1), 300); }},
            {"Stock", [](TwoWindows &b) { return new StockTab(b.context, {}); },
             [](QWidget *w) { return static_cast<StockTab *>(w)->isLoaded(); },
             [](QWidget *w) { return static_cast<QAbstractItemView *>(static_cast<StockTab *>(w)->list()); },
             [](TwoWindows &b) {
                 // Alum sorts before Cotton, so the existing item moves down by one.
                 b.second->runSync([&](sql::Executor &ex) { testsupport::insertItem(ex, *b.second, "Alum", 10, 5); });
             }},
            {"Trial Balance",
             [](TwoWindows &b) { return new TrialBalanceTab(b.context, PeriodDialogs::standard(), {}); },
             [](QWidget *w) { return static_cast<TrialBalanceTab *>(w)->isLoaded(); },
             [](QWidget *w) { return static_cast<QAbstractItemView *>(static_cast<TrialBalanceTab *>(w)->table()); },
             [](TwoWindows &b) {
                 b.second->runSync([&](sql::Executor &ex) {
                     VouchersChanges rest;
                     rest.partyId = std::optional<int64_t>(b.buyer);
                     const int64_t id = b.second->vouchers().insert(
                         ex, VouchersChanges::insert("payment_in", 1, december(1), 200.0, rest));
                     // The trial balance is built from postings, so the payment has to be posted
                     // after its voucher row is inserted. It brings one more account row above the
                     // last one.
                     postVoucher(ex, *b.second, id);
                 });
             }},
        };
        for (const Case &c : cases) {
            TwoWindows books;
            books.saleHere(december(2), 1000);
            books.purchaseHere(december(3), 500);
            books.saleHere(december(4), 700);
            QWidget *screen = c.make(books);
            Shown shown(screen);
            QTRY_VERIFY2(c.loaded(screen), c.name);
            QAbstractItemView *view = c.view(screen);
            QAbstractItemModel *model = view->model();
            QTRY_VERIFY2(model->rowCount() >= 1, c.name);
            // The last row is chosen (as a click or the arrow keys choose it).
            const int last = model->rowCount() - 1;
            view->setCurrentIndex(model->index(last, 0));
            // The key identifies the entry itself rather than its position, so it can be compared
            // after the rows have shifted.
            const QVariant key = model->index(last, 0).data(rowKeyRole);
            QVERIFY2(key.isValid(), c.name);
            const int rows = model->rowCount();
            c.save(books);
            books.look();
            // Waiting for exactly one more row makes sure the reload has arrived before the
            // selection is checked.
            QTRY_VERIFY2(model->rowCount() == rows + 1, c.name);
            QTRY_VERIFY2(c.loaded(screen), c.name);
            // A model reset would clear the view's current index, so a reload that resets the
            // model has to choose the row again.
            QVERIFY2(view->currentIndex().isValid(), c.name);
            QVERIFY2(view->currentIndex().data(rowKeyRole) == key, c.name);
            // Key and position are checked together: the same entry must be current, now one row
            // lower.
            QVERIFY2(view->currentIndex().row() == last + 1, c.name);
        }
    }

    // A burst of saves, in this window or another, reads once more, not once per save; a tab that is not shown
    // reads when it is shown next.
    void aBurstReadsOnceAndAHiddenTabWhenShown()
    {
        TwoWindows books;
        books.saleHere(december(2), 1000);
        auto *tab = new RegistersTab(books.context, PeriodDialogs::standard(), {}, {});
        Shown shown(tab);
        QTRY_VERIFY(tab->isLoaded());
        int reads = 0;
        // Connected after the first load, so the counter covers the reloads that follow and not
        // the first one.
        connect(tab, &StatementTab::shown, tab, [&] { ++reads; });

        books.saleHere(december(3), 100);
        books.saleHere(december(4), 100);
        books.saleThere(december(5), 100);
        books.saleThere(december(6), 100);
        books.look();
        // One sale from the start and four more, two from each connection, make five bills.
        QTRY_COMPARE(tab->summaryLines().value(0), QString("5 bills"));
        testsupport::drainWorker(books.first.db());
        QTRY_VERIFY(tab->isLoaded());
        // Two reads are allowed because the saves made here can start one before look() reports
        // those of the other window. Four saves must not lead to four reads.
        QVERIFY2(reads <= 2, qPrintable(QString::number(reads)));

        shown.window->hide();
        reads = 0;
        books.saleThere(december(7), 100);
        books.look();
        // Gives a read that was queued in spite of the hidden window time to run on the worker
        // before the counter is checked.
        testsupport::drainWorker(books.first.db());
        QCOMPARE(reads, 0);
        QCOMPARE(tab->summaryLines().value(0), QString("5 bills"));
        shown.window->show();
        QTRY_COMPARE(tab->summaryLines().value(0), QString("6 bills"));
        // Showing the tab makes up for the missed change with a single read, and the sixth bill
        // appears.
        QCOMPARE(reads, 1);
    }
};

VARNELO_QTEST(ReportFollowTest)
#include "report_follow_test.moc"
