#include "core/export/xlsx_writer.h"
#include "core/format/format.h"
#include "core/theme/app_theme.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/tables/accounts_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "features/accounts/ledger_pdf_preview_screen.h"
#include "features/accounts/ledger_screen.h"
#include "features/common/ledger_display_settings_sheet.h"
#include "features/common/ledger_view.h"
#include "features/common/message_bar.h"
#include "features/parties/party_ledger_screen.h"
#include "support/await_future.h"
#include "support/child_widget.h"
#include "support/fake_clock.h"
#include "support/held_worker.h"
#include "support/qt_test_registry.h"
#include "support/recording_printer.h"
#include "support/recording_share_sheet.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPromise>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

using testsupport::child;

// Lies in the financial year from 1 April 2025 to 31 March 2026, which is the period a ledger
// opens on in these tests.
const QDate kToday(2025, 5, 15);

// Ten in the morning keeps a line well away from midnight, where a period starts and ends. A test
// that needs the exact boundary builds its own time.
QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(10, 0));
}

// A company with its accounts prepared and one extra account to post against. The database is
// declared first because the context is built from it and must be destroyed before it.
struct Books
{
    testsupport::TempDatabase temp;
    testsupport::TestCompanyContext context{temp.db(), QDateTime(kToday, QTime(9, 5))};
    int64_t suspense = 0;

    Books()
    {
        temp.sync([&](sql::Executor &ex) { ensureAccountingReady(ex, temp.db()); });
        // Has to follow the preparation above, which makes the accounting tables ready to use. The
        // id is kept because entry() posts the other side of each amount here.
        suspense = account("9901", "Suspense", "asset");
    }
    AppDatabase &db() { return temp.db(); }
    // Returns the new id. The type decides which side is normal for the account; the group is
    // optional and appears as a label on the ledger when given.
    int64_t account(const char *code, const char *name, const char *type, std::optional<QString> group = {})
    {
        return temp.sync([&](sql::Executor &ex) {
            AccountsChanges c = AccountsChanges::insert(code, name, type);
            c.groupName = std::move(group);
            return db().accounts().insert(ex, c);
        });
    }
    // The voucher is dated 1 May 2025 whatever the entry that refers to it. A ledger row shows the
    // date of the entry, so a line of 2 April linked to this voucher still reads 02 Apr 2025.
    int64_t voucher(const char *type, int64_t number)
    {
        return temp.sync([&](sql::Executor &ex) {
            return db().vouchers().insert(ex, VouchersChanges::insert(type, number, at(2025, 5, 1), 0));
        });
    }
    // `amount` debited (positive) or credited (negative) to the account against the suspense account.
    void entry(int64_t id, const QDateTime &date, double amount, std::optional<int64_t> voucherId = {})
    {
        temp.sync([&](sql::Executor &ex) {
            // Splits the signed amount into two sides that are never negative. For -400 this gives
            // dr 0 and cr 400, and the suspense line takes the same pair swapped, so the entry
            // balances.
            const double dr = amount > 0 ? amount : 0, cr = amount < 0 ? -amount : 0;
            _writeEntry(ex, db(), date, std::nullopt,
                        {{.accountId = id, .debit = dr, .credit = cr}, {.accountId = suspense, .debit = cr, .credit = dr}},
                        {.voucherId = voucherId});
        });
    }
};

} // namespace

class LedgerScreenTest : public QObject
{
    Q_OBJECT

private slots:
    // Covers the export from a screen that is still loading to the stored file. The workbook is
    // checked cell by cell first, then the button is pressed and the share sheet is asked what it
    // received.
    void exportButtonWritesAFreshLedgerOfThePeriod()
    {
        Books b;
        const int64_t cash = b.account("1904", "Till", "asset");
        b.entry(cash, at(2025, 4, 5), 300);
        // The spaces around the name are deliberate: the title row and the share text must both
        // read "Acme Traders".
        b.temp.sync([&](sql::Executor &ex) { saveSetting(ex, b.db(), "business_name", " Acme Traders "); });
        QTemporaryDir root;
        // The minute of this clock ends up in the file name as 20250515-0905. It is separate from
        // the clock of the context, so both have to be changed if the expected name is to move.
        testsupport::FakeClock clock(QDateTime(QDate(2025, 5, 15), QTime(9, 5)));
        testsupport::RecordingShareSheet share;

        // Without an export setup there is no export button.
        LedgerScreen plain(b.context, cash, {});
        QVERIFY(!plain.exportButton());

        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        LedgerScreen::Actions actions;
        actions.exports = ExportButton::Setup{.service = ExportService(root.path(), clock, share)};
        // While the ledger is still being read the export cannot start: it would not know the account's name.
        auto busy = std::make_unique<testsupport::HeldWorker>(b.db());
        auto *screen = new LedgerScreen(b.context, cash, actions, &window);
        layout->addWidget(screen);
        auto *bar = new MessageBar(&window);
        layout->addWidget(bar);
        window.show();
        ExportButton *button = screen->exportButton();
        QVERIFY(button);
        auto *shareButton = button->findChild<QToolButton *>("exportShareButton");
        QVERIFY(!shareButton->isEnabled());
        // The click lands on a disabled button and must start nothing, which isBusy confirms.
        QTest::mouseClick(shareButton, Qt::LeftButton);
        QVERIFY(!button->isBusy());
        // Lets the worker go. The queued read now runs, the account name becomes known and the
        // button is enabled.
        busy.reset();
        QTRY_VERIFY(shareButton->isEnabled());
        QVERIFY(screen->isLoaded());
        // Named after its account, so two accounts' ledgers of one minute keep apart.
        QCOMPARE(button->fileTitle(), QString("Till-Ledger"));
        QCOMPARE(shareButton->toolTip(), QString("Export to Excel"));

        // A line written after the ledger was shown is in the export: the press reads the ledger afresh.
        b.entry(cash, at(2025, 4, 6), -120);
        const auto workbook = testsupport::awaitFuture(screen->buildWorkbook());
        const Sheet &sheet = workbook->sheet(0);
        QCOMPARE(sheet.name(), QString("Till"));
        QCOMPARE(sheet.rows()[0][0].text(), QString("Acme Traders"));
        QCOMPARE(sheet.rows()[1][0].text(), QString("Ledger — Till"));
        QCOMPARE(sheet.rows()[2][0].text(), QString("1 Apr 2025 to 31 Mar 2026"));
        // The title block takes rows 0 to 3, the header is row 4, the opening balance row 5, the
        // two lines rows 6 and 7, and the closing balance row 8.
        QCOMPARE(sheet.rows().size(), size_t(9)); // title block, header, opening, two lines, closing
        // The second line was posted as -120, so the credit column shows 120. The closing row then
        // holds 300 - 120 = 180.
        QCOMPARE(sheet.rows()[7][4].number(), 120.0);
        QCOMPARE(sheet.rows()[8][5].number(), 180.0);

        QTest::mouseClick(shareButton, Qt::LeftButton);
        QTRY_COMPARE(share.storedFiles.size(), 1);
        QCOMPARE(share.storedFiles[0].subject, QString("Till-Ledger"));
        QCOMPARE(share.storedFiles[0].text, QString("Acme Traders — Till-Ledger"));
        QCOMPARE(share.storedFiles[0].path, root.filePath("exports/Till-Ledger-20250515-0905.xlsx"));
        QTRY_COMPARE(bar->text(), QString("Saved as Till-Ledger-20250515-0905.xlsx"));

        // An account since deleted keeps its number as its name once its ledger is shown.
        LedgerScreen gone(b.context, 987654, actions);
        QTRY_VERIFY(gone.exportButton()->findChild<QToolButton *>("exportShareButton")->isEnabled());
        QVERIFY(gone.isLoaded());
        QCOMPARE(gone.exportButton()->fileTitle(), QString("Account-987654-Ledger"));
    }

    // The wording must follow the side the balance is really on, not the side normal for the
    // account type. So the liability is debited and the expense credited here, both against their
    // usual side.
    void closingSideTexts()
    {
        Books b;
        const int64_t liability = b.account("2901", "Loan", "liability", QString("Loans"));
        const int64_t expense = b.account("5901", "Rent", "expense");
        const int64_t nil = b.account("1901", "Petty", "asset");
        // 1 June is later than the present day of the context, yet the line counts, because the
        // period runs to the end of the financial year.
        b.entry(liability, at(2025, 6, 1), 250);
        b.entry(expense, at(2025, 6, 1), -250);
        const struct
        {
            int64_t id;
            const char *side;
        } cases[] = {{liability, "Debit balance"}, {expense, "Credit balance"}, {nil, "Nil"}};
        for (const auto &c : cases) {
            LedgerScreen screen(b.context, c.id, {});
            QTRY_VERIFY(screen.isLoaded());
            QCOMPARE(child<QLabel>(&screen, "closingSide")->text(), QString(c.side));
            // The amount is shown without a sign, 250 in both cases, because the side is already
            // given in words by the label beside it.
            QCOMPARE(child<QLabel>(&screen, "closingBalance")->text(), inr(c.id == nil ? 0 : 250));
            QCOMPARE(child<QLabel>(&screen, "periodLabel")->text(), QString("01 Apr 2025 — 31 Mar 2026"));
        }
        LedgerScreen loan(b.context, liability, {});
        QTRY_VERIFY(loan.isLoaded());
        QCOMPARE(child<QLabel>(&loan, "accountName")->text(), QString("Loan"));
        // The screen is never shown, so isVisible would be false for each of its widgets. isHidden
        // tells whether the label itself was hidden.
        QVERIFY(!child<QLabel>(&loan, "groupLabel")->isHidden());
        QCOMPARE(child<QLabel>(&loan, "groupLabel")->text(), QString("Loans"));

        LedgerScreen empty(b.context, nil, {});
        QTRY_VERIFY(empty.isLoaded());
        QCOMPARE(child<QLabel>(&empty, "emptyText")->text(), QString("No entries in this period.\nOpening balance ₹0.00."));
        // With no entries the model has no rows at all, not even one for the opening balance. The
        // text in the middle mentions that balance instead.
        QCOMPARE(empty.model()->rowCount(), 0);

        LedgerScreen gone(b.context, 987654, {});
        QTRY_VERIFY(gone.isLoaded());
        QCOMPARE(child<QLabel>(&gone, "accountName")->text(), QString("Account"));
    }

    void aFailedLoadSaysSoInsteadOfWaiting()
    {
        Books b;
        const int64_t cash = b.account("1901", "Petty", "asset");
        const int64_t party = b.temp.sync([&](sql::Executor &ex) {
            return b.db().parties().insert(ex, PartiesChanges::insert("Asha"));
        });
        // Renaming the table makes the ledger query fail with a real database error. It comes
        // after the account and the party have been stored, and before either screen is built.
        b.temp.sync([&](sql::Executor &ex) { ex.execute("ALTER TABLE journal_entries RENAME TO entries_gone"); });
        LedgerScreen account(b.context, cash, {});
        PartyLedgerScreen partyLedger(b.context, party, "Asha", {});
        for (QWidget *screen : {static_cast<QWidget *>(&account), static_cast<QWidget *>(&partyLedger)}) {
            auto *error = child<QLabel>(screen, "loadErrorText");
            QTRY_VERIFY(error->isVisibleTo(screen));
            QVERIFY2(error->text().startsWith("Could not load"), qPrintable(error->text()));
            // The reader should see a reason but no SQL, so the text of the failed statement must
            // not appear in the message.
            QVERIFY(!error->text().contains("SELECT"));
            QVERIFY(!child<QPushButton>(screen, "printButton")->isEnabled());
        }
        QVERIFY(!account.isLoaded());
        QVERIFY(!partyLedger.isLoaded());
    }

    // The rows stream in behind the first page: the list keeps its place and selection while pages are
    // appended, the closing balance of the period stands from the first page on, and a page that fails shows
    // its reason in place of the rows.
    void pagesStreamBehindTheFirst()
    {
        Books b;
        // The complete ledger that the pages are cut from. Debits of 1 to 450 on top of an opening
        // 10 end at 10 + 450 x 451 / 2 = 101,485.
        AccountLedger whole;
        whole.type = AccountType::asset;
        whole.openingBalance = 10;
        double balance = 10;
        for (int i = 0; i < 450; ++i) {
            balance += i + 1;
            whole.rows.push_back(LedgerRow{.date = at(2025, 5, 1).addSecs(i), .particulars = QString::number(i),
                                           .reference = "Opening", .debit = double(i + 1), .balance = balance});
        }
        // Answers like the real page query, but uses the entryId of the cursor simply as the index
        // of the next row. Each page opens with the balance the previous one closed on, so the
        // running balances join up.
        const auto pageOf = [&](std::optional<LedgerCursor> after, int limit) {
            const size_t first = after ? size_t(after->entryId) : 0;
            AccountLedger page = whole;
            page.openingBalance = after ? after->balance : whole.openingBalance;
            // The end is clamped to the number of rows, so the last page may be short. At least
            // one row must remain after the cursor, because the closing balance is taken from the
            // last one.
            page.rows.assign(whole.rows.begin() + std::ptrdiff_t(first),
                             whole.rows.begin() + std::ptrdiff_t(std::min(whole.rows.size(), first + size_t(limit))));
            page.closingBalance = page.rows.back().balance;
            page.complete = first + size_t(limit) >= whole.rows.size();
            // A page with more to follow carries the cursor for the next one and the closing
            // balance of the whole period. The view needs that figure to show the final balance
            // before it has all the rows.
            if (!page.complete) {
                page.next = LedgerCursor{0, int64_t(first + size_t(limit)), 0, page.closingBalance};
                page.periodClosingBalance = whole.rows.back().balance;
            }
            return page;
        };
        // Both runs go through the same steps up to the second page, which then arrives in the
        // first run and fails in the second.
        for (bool fails : {false, true}) {
            // Stands for the second page. Its future stays unfinished until the test completes it,
            // so the state with only the first page can be examined for as long as needed.
            QPromise<AccountLedger> later;
            std::vector<std::pair<std::optional<LedgerCursor>, int>> asked;
            LedgerView::Setup setup;
            setup.page = [&](const DateRange &, std::optional<LedgerCursor> after, int limit) {
                asked.emplace_back(after, limit);
                if (!after)
                    return QtFuture::makeReadyFuture(pageOf(after, limit));
                later.start();
                return later.future();
            };
            setup.side = [](const AccountLedger &l) {
                return balanceSideText(l.type, l.closingBalance, BalanceWording::ledger);
            };
            LedgerView view(b.db(), setup);
            view.resize(600, 500);
            view.show();
            QSignalSpy shown(&view, &LedgerView::shown);
            view.load(financialYearStarting(2025));
            // The view asks for the second page by itself as soon as the first has been taken in,
            // without any scrolling.
            QTRY_COMPARE(asked.size(), size_t(2));
            // The settings the view watches are in before the user moves: their arrival puts the list at its top.
            testsupport::settle(b.db());
            QCOMPARE(asked[0].second, LedgerView::kFirstRows);
            QCOMPARE(asked[1].second, LedgerView::kPageRows);
            QCOMPARE(asked[1].first->entryId, int64_t(LedgerView::kFirstRows));
            QCOMPARE(view.model()->rowCount(), LedgerView::kFirstRows + 1); // the opening item leads
            QCOMPARE(child<QLabel>(&view, "closingBalance")->text(), inr(whole.rows.back().balance));
            QCOMPARE(child<QLabel>(&view, "closingSide")->text(), QString("Debit balance"));
            QVERIFY(!view.isLoaded());
            // Row 150 is selected and scrolled to the top, which moves the list away from its
            // start. Appending rows must change neither the selection nor the scroll value stored
            // below.
            view.list()->setCurrentIndex(view.model()->index(150));
            view.list()->scrollTo(view.model()->index(150), QAbstractItemView::PositionAtTop);
            const int scroll = view.list()->verticalScrollBar()->value();
            QVERIFY(scroll > 0);

            if (fails) {
                // The error travels through the future exactly as one from a database read would.
                // The rows of the first page give way to the message, and the shown signal is not
                // sent.
                later.setException(std::make_exception_ptr(std::runtime_error("disk I/O error")));
                later.finish();
                auto *error = child<QLabel>(&view, "loadErrorText");
                QTRY_VERIFY(error->isVisibleTo(&view));
                QVERIFY2(error->text().startsWith("Could not load"), qPrintable(error->text()));
                QVERIFY(!view.isLoaded());
                QCOMPARE(shown.size(), 0);
                continue;
            }
            later.addResult(pageOf(asked[1].first, asked[1].second));
            later.finish();
            QTRY_VERIFY(view.isLoaded());
            QCOMPARE(shown.size(), 1);
            // 450 lines and the opening row. The closing balance is not a row of the model, so
            // index 450 is the last entry.
            QCOMPARE(view.model()->rowCount(), 451);
            QCOMPARE(view.model()->ledger().rows, whole.rows);
            QCOMPARE(view.model()->ledger().closingBalance, whole.rows.back().balance);
            QCOMPARE(view.list()->currentIndex().row(), 150);
            QCOMPARE(view.list()->verticalScrollBar()->value(), scroll);
            QCOMPARE(view.model()->index(450).data(LedgerRowsModel::balanceRole).toString(),
                     inr(whole.rows.back().balance) + " Dr");
        }
    }

    // An account with more lines than the first page: the screen reads every page and shows the whole ledger.
    void aLongLedgerIsReadWhole()
    {
        Books b;
        const int64_t cash = b.account("1903", "Counter", "asset");
        b.temp.sync([&](sql::Executor &ex) {
            // The times jump about within 2 April: i = 0 falls on 10:00:00, i = 1 at 59 seconds
            // past, and i = 7 seven seconds before. Sorting by date therefore differs from the
            // order of writing, and a page break that followed ids alone would lose or repeat
            // lines.
            for (int i = 0; i < 260; ++i)
                _writeEntry(ex, b.db(), at(2025, 4, 2).addSecs(60 * (i % 7) - i), std::nullopt,
                            {{.accountId = cash, .debit = 1.0 + i}, {.accountId = b.suspense, .credit = 1.0 + i}}, {});
        });
        LedgerScreen screen(b.context, cash, {});
        QTRY_VERIFY(screen.isLoaded());
        // Reads the same period in one go as the reference. Comparing whole rows checks order and
        // running balances too, not just the number of lines.
        const AccountLedger whole =
            testsupport::awaitFuture(accountLedger(b.db(), cash, screen.period().from, screen.period().to));
        QCOMPARE(screen.model()->ledger().rows.size(), size_t(260));
        QCOMPARE(screen.model()->ledger().rows, whole.rows);
        QVERIFY(child<QPushButton>(&screen, "printButton")->isEnabled());
    }

    // The pickers are replaced by functions that answer at once. What they are offered is checked
    // as well as what the screen does with the answer.
    void periodPickers()
    {
        Books b;
        const int64_t cash = b.account("1902", "Till", "asset");
        // The first and last day of the year 2024-25 both count. The third entry is at midnight on
        // 1 April 2025, the first moment outside that year.
        b.entry(cash, at(2024, 4, 1), 100);
        b.entry(cash, at(2025, 3, 31), 50);
        b.entry(cash, QDateTime(QDate(2025, 4, 1), QTime(0, 0)), 7);
        QList<std::pair<QDate, QDate>> offered;
        LedgerScreen::Actions actions;
        // Receives the current period as first and last day, both included, and always answers
        // with the year 2024-25. The second call must therefore be offered the dates this first
        // answer set.
        actions.pickRange = [&](const QDate &first, const QDate &last) -> std::optional<std::pair<QDate, QDate>> {
            offered.append({first, last});
            return std::pair{QDate(2024, 4, 1), QDate(2025, 3, 31)};
        };
        // Gives a year only when it is handed the present day of the context. If the screen passed
        // another date there would be no answer, and the last comparison would fail.
        actions.pickYear = [&](const QDate &today) -> std::optional<int> {
            return today == kToday ? std::optional(2024) : std::nullopt;
        };
        LedgerScreen screen(b.context, cash, actions);
        QTRY_VERIFY(screen.isLoaded());
        QCOMPARE(screen.period(), financialYearStarting(2025));

        screen.pickRange();
        QCOMPARE(offered.front(), std::pair(QDate(2025, 4, 1), QDate(2026, 3, 31)));
        QCOMPARE(screen.period(), financialYearStarting(2024));
        QTRY_COMPARE(screen.model()->ledger().rows.size(), size_t(2)); // not the line at 1 Apr 2025
        screen.pickRange();
        QCOMPARE(offered.back(), std::pair(QDate(2024, 4, 1), QDate(2025, 3, 31)));

        // Goes back to 2025-26 first. The period is already 2024-25 at this point, so without this
        // step the year picker would appear to work even if it did nothing.
        screen.setPeriod(financialYearStarting(2025));
        screen.pickYear();
        QCOMPARE(screen.period(), financialYearStarting(2024));
    }

    void rowsFollowTheSwitchesAndOpenTheirVoucher()
    {
        Books b;
        const int64_t debtors = b.account("1903", "Debtors", "asset");
        const int64_t sale = b.voucher("sale", 12);
        const int64_t run = b.voucher("production", 3);
        b.entry(debtors, at(2025, 4, 2), 1000, sale);
        b.entry(debtors, at(2025, 4, 3), -400);
        b.entry(debtors, at(2025, 4, 4), 10, run);

        std::vector<Route> opened;
        std::vector<int64_t> accounts;
        LedgerScreen::Actions actions;
        actions.openVoucher = [&](const Route &t) { opened.push_back(t); };
        actions.openAccount = [&](const Account &a) { accounts.push_back(a.id); };
        LedgerScreen screen(b.context, debtors, actions);
        QTRY_VERIFY(screen.isLoaded());
        auto *model = screen.model();
        // Three lines and the opening balance, which leads at index 0. The entries therefore start
        // at index 1.
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(model->index(0).data().toString(), QString("Opening balance"));
        QCOMPARE(model->index(1).data(LedgerRowsModel::subtitleRole).toString(), QString("02 Apr 2025 · Sale INV-12"));
        QCOMPARE(model->index(1).data(LedgerRowsModel::amountRole).toString(), QString("₹1,000.00 Dr"));
        QCOMPARE(model->index(2).data(LedgerRowsModel::amountRole).toString(), QString("₹400.00 Cr"));
        // The running balance after the second line: 1,000 debit less 400 credit leaves 600 on the
        // debit side.
        QCOMPARE(model->index(2).data(LedgerRowsModel::balanceRole).toString(), QString("₹600.00 Dr"));

        // Return on the current row acts the same way as opening it, so no mouse position is
        // needed.
        const auto activate = [&](int row) {
            screen.list()->setCurrentIndex(model->index(row));
            QTest::keyClick(screen.list(), Qt::Key_Return);
        };
        // The opening row stands for no entry and opens the account itself. The sale is the only
        // row here that leads to a voucher screen.
        activate(0);
        activate(1);
        activate(2); // a manual line: nothing
        activate(3); // a production run: nothing
        QCOMPARE(accounts, std::vector<int64_t>{debtors});
        QCOMPARE(opened.size(), size_t(1));
        const auto *preview = std::get_if<route::InvoicePreview>(&opened[0]);
        QVERIFY(preview);
        QCOMPARE(preview->voucherId, sale);
        QVERIFY(!model->index(2).data(LedgerRowsModel::openableRole).toBool());

        // The sheet saves each switch as it is flipped; the screen follows.
        LedgerDisplaySettingsSheet sheet(b.db(), &screen);
        const QStringList keys{"ledger_show_reference", "ledger_show_running_balance", "ledger_show_opening_closing",
                               "ledger_show_group"};
        for (const QString &key : keys) {
            auto *box = child<QCheckBox>(&sheet, "switch_" + key);
            // All four switches start on when nothing has been stored. The wait covers the time
            // until the sheet has read its settings, because a click before that could act on a
            // state not yet loaded.
            QTRY_VERIFY(box->isChecked());
            box->click();
        }
        for (const QString &key : keys)
            QTRY_COMPARE(b.temp.sync([&](sql::Executor &ex) { return readSetting(ex, b.db(), key); }),
                         std::optional<QString>("0"));
        // Hiding the opening balance takes one row away, so 4 becomes 3 and the sale moves up to
        // index 0. Its subtitle is now the bare date and its balance text is empty.
        QTRY_COMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(0).data(LedgerRowsModel::subtitleRole).toString(), QString("02 Apr 2025"));
        QCOMPARE(model->index(0).data(LedgerRowsModel::balanceRole).toString(), QString());
    }

    void previewPrintsAndSharesTheDocument()
    {
        Books b;
        const int64_t cash = b.account("1904", "Cash in Hand", "asset");
        b.entry(cash, at(2025, 5, 5), 500);
        // Holds what the ledger screen hands over when print is pressed. The preview is then built
        // from these values and does not need the screen any more.
        std::optional<std::tuple<AccountLedger, QString, std::optional<QString>, DateRange>> asked;
        LedgerScreen::Actions actions;
        actions.openPreview = [&](const AccountLedger &l, const QString &title, const std::optional<QString> &group,
                                  const DateRange &period) { asked.emplace(l, title, group, period); };
        LedgerScreen screen(b.context, cash, actions);
        QTRY_VERIFY(child<QPushButton>(&screen, "printButton")->isEnabled());
        child<QPushButton>(&screen, "printButton")->click();
        QVERIFY(asked);
        QCOMPARE(std::get<1>(*asked), QString("Cash in Hand"));
        QCOMPARE(std::get<3>(*asked), financialYearStarting(2025));

        testsupport::RecordingPrinter printer;
        testsupport::RecordingShareSheet share;
        LedgerPdfPreviewScreen preview(b.context, std::get<0>(*asked), std::get<1>(*asked), std::get<2>(*asked),
                                       std::get<3>(*asked), printer, share);
        QCOMPARE(preview.findChild<QLabel *>("titleLabel")->text(), QString("Cash in Hand — Ledger"));
        // The document is built in the background. Its bytes, and the print and share buttons that
        // pass them on, are used only after this.
        QTRY_VERIFY(preview.isReady());
        QVERIFY(preview.pdf().startsWith("%PDF"));
        child<QPushButton>(&preview, "printButton")->click();
        child<QPushButton>(&preview, "shareButton")->click();
        QCOMPARE(printer.jobs.size(), 1);
        // The printer and the share sheet must both get the very bytes the preview holds, under
        // one file name in which the spaces of the account name have become underscores.
        QCOMPARE(printer.jobs[0].pdf, preview.pdf());
        QCOMPARE(printer.jobs[0].jobName, QString("ledger_Cash_in_Hand.pdf"));
        QCOMPARE(share.files.size(), 1);
        QCOMPARE(share.files[0].bytes, preview.pdf());
        QCOMPARE(share.files[0].fileName, QString("ledger_Cash_in_Hand.pdf"));
    }

    // A build that fails says why with Retry, which builds the page's ledger again.
    void previewRetriesAFailedBuild()
    {
        Books b;
        // Renames the settings table away and back. The statements are not repeatable, so the
        // calls have to alternate, starting with true.
        const auto hideSettings = [&b](bool hidden) {
            b.temp.sync([&](sql::Executor &ex) {
                ex.execute(hidden ? "ALTER TABLE app_settings RENAME TO app_settings_hidden"
                                  : "ALTER TABLE app_settings_hidden RENAME TO app_settings");
            });
        };
        testsupport::RecordingPrinter printer;
        testsupport::RecordingShareSheet share;
        LedgerPdfPreviewScreen preview(b.context, AccountLedger{}, "Cash in Hand", std::nullopt,
                                       financialYearStarting(2025), printer, share);
        // The settings are read before this runs; the build's own read of the letterhead's logo comes after it.
        hideSettings(true);
        QTRY_VERIFY(preview.preview()->failure().startsWith("Could not load: "));
        auto *retry = child<QPushButton>(preview.preview(), "retryButton");
        QVERIFY(retry->isVisibleTo(&preview));
        QVERIFY(!child<QPushButton>(&preview, "printButton")->isEnabled());

        // The table must be back before the retry, because the new build reads the settings again.
        // The same preview object then recovers without being reopened.
        hideSettings(false);
        retry->click();
        QTRY_VERIFY(preview.isReady());
        QVERIFY(preview.pdf().startsWith("%PDF"));
        QVERIFY(child<QPushButton>(&preview, "printButton")->isEnabled());
    }

    // Screenshots for looking at the screen: set VARNELO_SCREENSHOT_DIR to a folder to have them written.
    void screenshots()
    {
        const QString dir = testsupport::screenshotDir();
        if (dir.isEmpty())
            QSKIP("VARNELO_SCREENSHOT_DIR is not set");
        Books b;
        const int64_t debtors = b.account("1905", "Sundry Debtors", "asset", QString("Current Assets — Debtors"));
        const int64_t sale = b.voucher("sale", 104);
        // Lies before 1 April 2025, so it is not listed in the period but goes into the opening
        // balance.
        b.entry(debtors, at(2025, 3, 20), 15000);
        b.entry(debtors, at(2025, 4, 1), -1800, b.voucher("production", 7)); // reads "Production #7"
        // One line every three days, the last on 28 July 2025, so all 40 fall within the period.
        // Every third one is a debit linked to the sale; the rest are credits of 1,250.5 times i
        // without a voucher.
        for (int i = 0; i < 40; ++i)
            b.entry(debtors, at(2025, 4, 2).addDays(i * 3), i % 3 ? -(1250.5 * i) : 98765.25, i % 3 ? std::nullopt : std::optional(sale));
        testsupport::ScreenshotLooks looks;
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            looks.use(brightness);
            for (int width : {1366, 800}) {
                QTemporaryDir documents;
                testsupport::FakeClock clock;
                testsupport::RecordingShareSheet share;
                std::optional<std::tuple<AccountLedger, QString, std::optional<QString>, DateRange>> asked;
                LedgerScreen::Actions actions;
                actions.close = [] {};
                actions.exports = ExportButton::Setup{.service = ExportService(documents.path(), clock, share)};
                actions.openPreview = [&](const AccountLedger &l, const QString &title,
                                          const std::optional<QString> &group,
                                          const DateRange &period) { asked.emplace(l, title, group, period); };
                LedgerScreen screen(b.context, debtors, actions);
                screen.resize(width, 760);
                screen.show();
                QTRY_VERIFY(screen.isLoaded());
                // The loaded ledger is not the whole picture: the display settings arrive
                // separately, so pending database work is allowed to finish before the grab.
                testsupport::settle(b.db());
                const QString name = QStringLiteral("ledger_%1_%2.png")
                                         .arg(brightness == Brightness::light ? "light" : "dark")
                                         .arg(width);
                QVERIFY(testsupport::saveScreenshot(&screen, name));

                QTRY_VERIFY(child<QPushButton>(&screen, "printButton")->isEnabled());
                child<QPushButton>(&screen, "printButton")->click();
                QVERIFY(asked);
                testsupport::RecordingPrinter printer;
                LedgerPdfPreviewScreen preview(b.context, std::get<0>(*asked), std::get<1>(*asked), std::get<2>(*asked),
                                               std::get<3>(*asked), printer, share, [] {});
                preview.resize(width, 760);
                preview.show();
                QTRY_VERIFY(preview.isReady());
                // The view draws its pages off the user-interface thread: wait until the first one shows text.
                const auto inked = [&preview] {
                    const QImage shot = preview.grab().toImage();
                    for (int y = 100; y < shot.height(); y += 4)
                        for (int x = 20; x < shot.width() - 20; x += 2)
                            if (qGray(shot.pixel(x, y)) < 100)
                                return true;
                    return false;
                };
                QTRY_VERIFY(inked());
                QVERIFY(testsupport::saveScreenshot(&preview, QString(name).replace("ledger_", "ledger_preview_")));
            }
            // Outside the loop over widths, so the sheet is pictured once for each brightness.
            LedgerDisplaySettingsSheet sheet(b.db());
            sheet.show();
            QVERIFY(QTest::qWaitForWindowExposed(&sheet));
            testsupport::settle(b.db());
            QVERIFY(testsupport::saveScreenshot(&sheet, "ledger_columns_" +
                                                            testsupport::ScreenshotLooks::name(brightness) + ".png"));
        }
    }

    // Calls the mapping from voucher type to screen directly, so it needs no database. Money
    // vouchers go to a receipt preview with a title of their own, goods vouchers to the invoice
    // preview.
    void voucherTargets()
    {
        const std::pair<const char *, const char *> receipts[] = {
            {"payment_in", "Payment In"}, {"payment_out", "Payment Out"}, {"expense", "Expense"}, {"income", "Other Income"}};
        for (const auto &[type, title] : receipts) {
            const auto t = openVoucherFor(5, QString(type));
            QVERIFY(t);
            const auto *receipt = std::get_if<route::ReceiptPreview>(&*t);
            QVERIFY(receipt);
            QCOMPARE(receipt->voucherId, int64_t(5));
            QCOMPARE(receipt->title, QString(title));
        }
        for (const char *type : {"sale", "purchase", "sales_return", "purchase_return"})
            QVERIFY(std::holds_alternative<route::InvoicePreview>(*openVoucherFor(5, QString(type))));
        // A production run has no screen to open, and neither has a line lacking its voucher id or
        // its type. The empty result is what makes such rows do nothing when activated.
        QVERIFY(!openVoucherFor(5, QString("production")));
        QVERIFY(!openVoucherFor(std::nullopt, QString("sale")));
        QVERIFY(!openVoucherFor(5, std::nullopt));
    }
};

VARNELO_QTEST(LedgerScreenTest)
#include "ledger_screen_test.moc"
