/*
 * Builds one month of trade in a temporary database and opens the seven statement and GST tabs
 * over it, checking that they reach their figures, that their segment labels fit and that they
 * recover from a failed read. LookBooks writes the vouchers and posts them, _tabs pairs a picture
 * name with a factory for each tab, and TabWindow makes one such tab in a shown window. The tests
 * wait for loaded() and then look at the tab's state, because a tab whose read failed counts as
 * loaded too. The failing reads come from _hideTables, which renames tables the tabs need.
 */
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/tables/accounts_table.h"
#include "data/tables/items_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/voucher_lines_table.h"
#include "data/tables/vouchers_table.h"
#include "features/common/period_bar.h"
#include "features/reports/balance_sheet_tab.h"
#include "features/reports/gst_liability_tab.h"
#include "features/reports/gstr1_tab.h"
#include "features/reports/input_credit_tab.h"
#include "features/reports/profit_loss_tab.h"
#include "features/reports/registers_tab.h"
#include "features/reports/trial_balance_display_settings_sheet.h"
#include "features/reports/trial_balance_tab.h"
#include "support/await_future.h"
#include "support/qt_test_registry.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// Takes a day of June 2025, the month the tests also set their clock to, so `day` must lie in 1 to
// 30. The latest the books use is 25.
QDateTime _lookDay(int day)
{
    return QDateTime(QDate(2025, 6, day), QTime(11, 0));
}

// A month of trade posted to the journal: sales to a registered buyer and to walk-in customers, purchases
// from a supplier with a GSTIN and one without, and a taxed expense.
struct LookBooks
{
    testsupport::TempDatabase temp;
    // One counter for every voucher type: the 24 sales take 1 to 24, the purchases 25 and 26, and
    // the expense 27.
    int64_t number = 0;

    LookBooks()
    {
        temp.sync([&](sql::Executor &ex) {
            AppDatabase &db = temp.db();
            // The accounts are set up before anything is written, so that rebuildLedger at the end
            // has accounts to post to.
            ensureAccountingReady(ex, db);
            const int64_t tiles = item(ex, "Floor Tiles 600x600", QString("6907"));
            const int64_t grout = item(ex, "Grout", std::nullopt);
            const int64_t mehta = party(ex, "Mehta & Sons Construction", QString("27AAACM1234A1Z8"));
            const int64_t shree = party(ex, "Shree Tiles", QString("24AAACS1234A1Z2"));
            const int64_t noPapers = party(ex, "No Papers Traders", std::nullopt);
            // Twelve passes, for days 2, 4 and so on to 24, each with a credit sale on the day and
            // a walk-in sale on the day after. The tile value grows with the day, so the credit
            // sales differ: 12500 on day 2 and 18000 on day 24.
            for (int day = 2; day <= 24; day += 2) {
                voucher(ex, "sale", day, mehta, {{tiles, 18, 12000 + 250.0 * day}, {grout, 5, 800}});
                voucher(ex, "sale", day + 1, std::nullopt, {{tiles, 18, 1500}});
            }
            voucher(ex, "purchase", 5, shree, {{tiles, 18, 40000}, {grout, 5, 3000}});
            voucher(ex, "purchase", 9, noPapers, {{grout, 12, 2500}});
            // Written without voucher(), since an expense has no item lines here. Its totals are
            // therefore set by hand and must agree: 1000 and 180 of tax make the 1180 given to
            // insert.
            VouchersChanges expense = VouchersChanges::insert("expense", ++number, _lookDay(12), 1180);
            expense.subtotal = 1000.0;
            expense.taxAmount = 180.0;
            expense.partyId = shree;
            db.vouchers().insert(ex, expense);
            // Runs after the last insert, so that the journal covers all the vouchers above.
            rebuildLedger(ex, db);
        });
    }
    AppDatabase &db() { return temp.db(); }

    // This helper and the two below take the executor of the sync already running, so the whole
    // setup happens inside one call to sync. A nullopt here gives an item without an HSN code.
    int64_t item(sql::Executor &ex, const char *name, std::optional<QString> hsn)
    {
        ItemsChanges c = ItemsChanges::insert(name);
        c.hsnCode = std::move(hsn);
        return temp.db().items().insert(ex, c);
    }
    int64_t party(sql::Executor &ex, const char *name, std::optional<QString> gstin)
    {
        PartiesChanges c = PartiesChanges::insert(name);
        c.gstin = std::move(gstin);
        return temp.db().parties().insert(ex, c);
    }
    struct Line
    {
        int64_t item;
        double rate;
        double taxable;
    };
    // Adds up the lines first, because the voucher row needs its totals and the lines need the
    // voucher's id. For the sale of day 2 that is 12500 at 18% and 800 at 5%: 13300 taxable, 2290
    // tax, 15590 in all.
    void voucher(sql::Executor &ex, const char *type, int day, std::optional<int64_t> partyId, std::vector<Line> lines)
    {
        double taxable = 0, tax = 0;
        for (const Line &l : lines) {
            taxable += l.taxable;
            tax += l.taxable * l.rate / 100;
        }
        VouchersChanges c = VouchersChanges::insert(type, ++number, _lookDay(day), taxable + tax);
        c.partyId = partyId;
        c.subtotal = taxable;
        c.taxAmount = tax;
        // A voucher with a party is left wholly unpaid, and one without a party is paid in full.
        // The walk-in sale of 1500 at 18% is thus paid with 1770.
        c.amountPaid = partyId ? 0.0 : taxable + tax;
        const int64_t v = temp.db().vouchers().insert(ex, c);
        for (const Line &l : lines) {
            VoucherLinesChanges lc =
                VoucherLinesChanges::insert(v, l.item, 1, l.taxable, l.taxable, l.taxable * (1 + l.rate / 100));
            lc.gstRate = l.rate;
            // Dividing by 200 gives half of the percentage to each of the two taxes: 40000 at 18%
            // is 3600 CGST and 3600 SGST, together the 7200 that voucher() counted as tax. The
            // supplier's state plays no part.
            lc.cgst = l.taxable * l.rate / 200;
            lc.sgst = l.taxable * l.rate / 200;
            temp.db().voucherLines().insert(ex, lc);
        }
    }
};

using MakeTab = std::function<StatementTab *(QWidget *parent)>;

// The statement and GST tabs of the reports screen, by the name their pictures take.
std::vector<std::pair<QString, MakeTab>> _tabs(CompanyContext &context)
{
    // The factories hold the context by reference, so it must outlive the returned list and the
    // tabs made from it. No tab exists until its factory is called.
    return {
        {"gstr1", [&c = context](QWidget *w) { return new Gstr1Tab(c, PeriodDialogs::standard(), {}, w); }},
        {"input_credit",
         [&c = context](QWidget *w) { return new InputCreditTab(c, PeriodDialogs::standard(), {}, w); }},
        {"gst_liability",
         [&c = context](QWidget *w) { return new GstLiabilityTab(c, PeriodDialogs::standard(), {}, w); }},
        {"profit_loss", [&c = context](QWidget *w) { return new ProfitLossTab(c, PeriodDialogs::standard(), {}, w); }},
        {"balance_sheet",
         [&c = context](QWidget *w) { return new BalanceSheetTab(c, PeriodDialogs::standard(), {}, w); }},
        {"trial_balance",
         [&c = context](QWidget *w) { return new TrialBalanceTab(c, PeriodDialogs::standard(), {}, w); }},
        {"registers",
         [&c = context](QWidget *w) {
             // The registers tab takes one callback more than the others; these tests never need
             // it to do anything, so it is empty.
             return new RegistersTab(
                 c, PeriodDialogs::standard(), {}, [](int64_t) {}, w);
         }},
    };
}

// A window holding one tab, as the reports screen holds it.
struct TabWindow
{
    QWidget window;
    StatementTab *tab = nullptr;

    explicit TabWindow(const MakeTab &make)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The window is the parent and deletes the tab, which is why `tab` is a plain pointer.
        // Showing the window is part of the constructor, so tables that are to be hidden must be
        // hidden before a TabWindow is made.
        tab = make(&window);
        layout->addWidget(tab);
        window.resize(1366, 768);
        window.show();
    }
    bool loaded()
    {
        // Gives false when the wait runs out. True means that reading has ended, not that it went
        // well.
        return testsupport::waitUntil([&] { return tab->isLoaded(); });
    }
};

// Hides the tables every tab reads from (or gives them back), so each read fails as a damaged file's would.
void _hideTables(LookBooks &books, bool hidden)
{
    // The calls have to alternate, because a rename needs the table to be there under its old
    // name: "accounts" becomes "accounts_hidden" and must come back before it can be hidden again.
    for (const char *table : {"accounts", "vouchers"}) {
        const QString from = QString::fromLatin1(table) + (hidden ? QString() : QStringLiteral("_hidden"));
        const QString to = QString::fromLatin1(table) + (hidden ? QStringLiteral("_hidden") : QString());
        books.temp.sync([&](sql::Executor &ex) {
            ex.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to).toStdString());
        });
    }
}

} // namespace

class ReportTabsTest : public QObject
{
    Q_OBJECT
private slots:
    // Each statement and GST tab over one month of trade comes to its figures, not to an empty or failed
    // state; with VARNELO_SCREENSHOT_DIR set each is pictured in both themes at both widths.
    void everyTabShowsTheMonthsFigures()
    {
        LookBooks books;
        // The 28th lies after the last voucher, of the 25th, and in the same month, so a tab that
        // opens on the current month covers them all.
        testsupport::TestCompanyContext context(books.db(), QDateTime(QDate(2025, 6, 28), QTime(10, 0)));
        for (const auto &[name, make] : _tabs(context)) {
            TabWindow w(make);
            QVERIFY2(w.loaded(), qPrintable(name));
            testsupport::settle(books.db());
            // QVERIFY2 is used in place of QCOMPARE so that a failure names the tab and shows the
            // message it put up.
            QVERIFY2(w.tab->state() == Page::State::content, qPrintable(name + ": " + w.tab->messageText()));
            testsupport::saveScreenshots(&w.window, QStringLiteral("report_") + name);
        }
    }

    // Every segment of a tab (and of the trial balance's settings sheet), once chosen, is wide enough for its whole
    // label in the checked look, in both themes and at the narrow width.
    void aChosenSegmentShowsItsWholeLabel()
    {
        LookBooks books;
        testsupport::TestCompanyContext context(books.db(), QDateTime(QDate(2025, 6, 28), QTime(10, 0)));
        testsupport::ScreenshotLooks looks;
        for (const Brightness brightness : testsupport::ScreenshotLooks::kBoth) {
            looks.use(brightness);
            for (const auto &[name, make] : _tabs(context)) {
                TabWindow w(make);
                // Overrides the width of 1366 that TabWindow sets, since labels are cut off first
                // in a narrow window.
                w.window.resize(800, 768);
                QVERIFY2(w.loaded(), qPrintable(name));
                QList<QWidget *> roots{&w.window};
                // The settings sheet belongs to the trial balance alone, and is searched as a root
                // of its own beside the window.
                if (auto *trialBalance = qobject_cast<TrialBalanceTab *>(w.tab))
                    roots << trialBalance->openConfigure();
                for (QWidget *root : roots) {
                    // The list of buttons is taken before the first click, so the tab must keep
                    // its segments when one is chosen and not build new ones.
                    for (QPushButton *segment : root->findChildren<QPushButton *>()) {
                        // Passes over ordinary push buttons, which have no checked look and would
                        // run an action when clicked.
                        if (!segment->isCheckable())
                            continue;
                        QTest::mouseClick(segment, Qt::LeftButton);
                        testsupport::settle(books.db());
                        // Also holds for a segment that was chosen already: a second click must
                        // leave it checked.
                        QVERIFY2(segment->isChecked() && testsupport::wholeLabelFits(segment),
                                 qPrintable(name + ": " + segment->objectName()));
                    }
                }
            }
        }
    }

    // A tab whose read fails says so ("Could not load: …", never the statement's text) in place of its
    // figures, with Retry; once the books read again, Retry brings the figures.
    void aFailedReadSaysSoAndRetryLoads()
    {
        LookBooks books;
        testsupport::TestCompanyContext context(books.db(), QDateTime(QDate(2025, 6, 28), QTime(10, 0)));
        for (const auto &[name, make] : _tabs(context)) {
            // One set of books serves all the tabs, so each pass hides the tables and gives them
            // back before the next begins.
            _hideTables(books, true);
            TabWindow w(make);
            QVERIFY2(w.loaded(), qPrintable(name));
            // The wait above succeeds for a failed read as well, so this is the line that tells
            // the two apart.
            QCOMPARE(w.tab->state(), Page::State::error);
            QVERIFY2(w.tab->messageText().startsWith("Could not load: "),
                     qPrintable(name + ": " + w.tab->messageText()));
            QVERIFY2(!w.tab->messageText().contains("SELECT"), qPrintable(w.tab->messageText()));
            auto *retry = w.tab->findChild<QPushButton *>("retryButton");
            QVERIFY(retry && retry->isVisible());
            if (name == QStringLiteral("gstr1"))
                testsupport::saveScreenshots(&w.window, QStringLiteral("report_failed_") + name);
            // The tables must be back before the click, or Retry would fail in the same way.
            _hideTables(books, false);
            QTest::mouseClick(retry, Qt::LeftButton);
            QVERIFY2(w.loaded(), qPrintable(name));
            QVERIFY2(w.tab->state() == Page::State::content, qPrintable(name + ": " + w.tab->messageText()));
        }
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
VARNELO_QTEST(ReportTabsTest)
#include "report_tabs_test.moc"
