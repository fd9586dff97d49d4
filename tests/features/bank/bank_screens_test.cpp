/*
 * Tests the bank pages against a real temporary database: importing a statement file, matching its
 * lines to a party or account, posting them as vouchers, undoing that, and keeping rules. A shared
 * fixture seeds the chart of accounts, a few ledgers, a party and two users, and shows each page
 * in one window with a message bar. Files are written to a temporary folder and opened through the
 * import screen, while other tests put lines straight into the database and let the page catch up.
 * Reads and writes finish later than the click that starts them, so results are polled and widgets
 * are looked up again after a change. A second test class makes a page's read fail by renaming its
 * table, then checks that Retry recovers.
 */
#include "../../core/import/import_test_support.h"

#include "core/accounting/system_keys.h"
#include "core/export/xlsx_writer.h"
#include "core/format/format.h"
#include "core/import/import_limits.h"
#include "core/theme/app_theme.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/bank/bank_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/tables/users_table.h"
#include "features/accounts/new_ledger_dialog.h"
#include "features/bank/bank_import_screen.h"
#include "features/bank/bank_match_sheet.h"
#include "features/bank/bank_reconcile_screen.h"
#include "features/bank/bank_rules_screen.h"
#include "features/bank/bank_screen.h"
#include "features/bank/bank_statements_screen.h"
#include "features/common/dialogs.h"
#include "features/common/message_bar.h"
#include "services/auth/current_user.h"
#include "support/child_widget.h"
#include "support/qt_test_registry.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <functional>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

namespace {

using testsupport::child;

// The match sheet's "Create new ledger" as the window gives it.
BankMatchSheet::NewLedger newLedger(CompanyContext &context)
{
    // The returned function holds the context by reference, so the context has to outlive every
    // sheet it is given to. The callback is moved on to the dialog, which hands back the saved
    // account.
    return [&context](QWidget *over, std::function<void(const Account &)> saved) {
        openNewLedgerDialog(context, over, std::move(saved));
    };
}

// Makes a statement line dated in April 2024, so the day must lie between 1 and 30. A positive
// amount is money in and a negative one money out; fields not set here keep their defaults.
BankRow _row(int day, double amount, const QString &narration)
{
    BankRow r;
    r.date = QDate(2024, 4, day);
    r.amount = amount;
    r.narration = narration;
    return r;
}

// A company with the default chart, an owner and a cashier, and a window with a message bar.
struct Books
{
    // Declared first because both contexts are built on its database, and destroyed last for the
    // same reason. The window comes after the contexts, so the pages still open in it are gone
    // before the contexts they use.
    testsupport::TempDatabase temp;
    // The screens of each signed-in role.
    testsupport::TestCompanyContext owner{temp.db()};
    testsupport::TestCompanyContext cashier{temp.db()};
    QTemporaryDir files;
    QWidget window;
    // The window owns the bar, so it must be declared before it.
    MessageBar *bar = new MessageBar(&window);
    Account bank;
    Account cash;
    int64_t rent = 0;
    int64_t interest = 0;
    int64_t acme = 0;

    Books()
    {
        bar->setObjectName(QStringLiteral("messageBar"));
        window.resize(900, 800);
        temp.sync([&](sql::Executor &ex) {
            // The default chart has to exist before the system accounts can be looked up: the two
            // lookups below dereference their result without a check. The bank and cash accounts
            // are copies taken now, and later changes in the database do not reach them.
            ensureAccountingReady(ex, db());
            const SystemAccountMap keys = systemAccounts(ex, db());
            bank = *accountById(ex, db(), keys.value(SystemKey::bank));
            cash = *accountById(ex, db(), keys.value(SystemKey::cash));
            rent = db().accounts().insert(ex, AccountsChanges::insert("5901", "Office Rent", "expense"));
            interest = db().accounts().insert(ex, AccountsChanges::insert("4901", "Interest Received", "income"));
            acme = db().parties().insert(ex, PartiesChanges::insert("Acme Traders"));
            const int64_t o = db().users().insert(ex, UsersChanges::insert("owner", "Owner", "hash"));
            const int64_t c = db().users().insert(ex, UsersChanges::insert("cashier", "Cashier", "hash"));
            owner.signIn("owner", o);
            cashier.signIn("cashier", c);
        });
        window.show();
    }
    AppDatabase &db() { return temp.db(); }
    QString message() const { return bar->text(); }
    // Runs a query that gives one integer. std::get throws when the value has another type, so a
    // NULL, as MAX gives over no rows, ends the test instead of counting as 0.
    int64_t count(const std::string &sql, const sql::SqlArgs &args = {})
    {
        return temp.sync([&](sql::Executor &ex) { return std::get<int64_t>(ex.scalar(sql, args)); });
    }
    // Hides a table so that reads of it fail, and brings it back with the names swapped. Table
    // names cannot be bound as arguments, so they are put into the statement as text; pass fixed
    // names only.
    void renameTable(const QString &from, const QString &to)
    {
        temp.sync([&](sql::Executor &ex) { ex.execute(("ALTER TABLE " + from + " RENAME TO " + to).toStdString()); });
    }
    // Stores lines without a file or a screen, under the file name "april.csv" that the delete
    // texts later repeat. An account of 0 stands for the fixture's bank account.
    BankImportOutcome import(const QList<BankRow> &rows, int64_t account = 0)
    {
        NewBankImport statement{account ? account : bank.id, "april.csv", "", "", rows};
        return temp.sync([&](sql::Executor &ex) { return importBankStatement(ex, db(), statement, std::nullopt); });
    }
    // The file is closed before it is picked, so its bytes are on disk when the pick looks at it.
    // Writing the same name again replaces the earlier content. The path must be one that can be
    // picked, since the result is dereferenced unchecked.
    PickedFile file(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        out.close();
        return *pickFileAtPath(path);
    }
    template <class S> S *show(S *screen)
    {
        // The window takes ownership here, so a test may leave the page to it or delete it
        // earlier. Changing the parent hides a widget, which is why show has to come after.
        screen->setParent(&window);
        screen->resize(900, 760);
        screen->show();
        return screen;
    }
};

// The confirmation dialog a screen opened, found by its object name.
ConfirmDialog *_dialog(QWidget *over, const QString &name)
{
    ConfirmDialog *found = nullptr;
    testsupport::waitUntil([&] { return (found = over->findChild<ConfirmDialog *>(name)) != nullptr; });
    // A helper that returns a pointer cannot use QVERIFY, which leaves the function with a plain
    // return. Stopping the run here also spares the caller a null pointer.
    if (!found)
        qFatal("no dialog %s", qPrintable(name));
    return found;
}

// The counts line of an account's card, or nothing while the cards are being rebuilt after a change.
QString _cardCounts(QWidget *screen, int64_t accountId)
{
    auto *card = screen->findChild<QWidget *>("accountCard_" + QString::number(accountId));
    // A missing card or label gives an empty string instead of a crash, so a polling comparison
    // can simply try again.
    auto *counts = card ? card->findChild<QLabel *>("countsText") : nullptr;
    return counts ? counts->text() : QString();
}

// Joins the label texts with a bar, so a test need not know which label carries a sentence. A text
// that is searched for must lie within a single label.
QString _dialogText(ConfirmDialog *dialog)
{
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    return texts.join(QLatin1Char('|'));
}

// The heading is file row 1, so the first line passed in is file row 2. The row numbers in the
// expected messages are counted this way. The last line has no line end.
QByteArray _csv(const QStringList &lines)
{
    return (QStringLiteral("Date,Narration,Withdrawal,Deposit,Balance\n") + lines.join(QLatin1Char('\n'))).toUtf8();
}

// A statement with one amount column whose figures carry Dr or Cr, but not every one: one line written twice, one
// whose Cr goes against its balance, one told by its balance alone and one that nothing signs.
const QByteArray kCreditsMarkedCsv = "Date,Description,Amount,Balance\n"
                                     ",Opening balance,,1000.00 Cr\n"
                                     "02/04/2025,ATM withdrawal,500.00 Dr,500.00 Cr\n"
                                     "03/04/2025,Salary,700.00 Cr,1200.00 Cr\n"
                                     "03/04/2025,Salary,700.00 Cr,1200.00 Cr\n"
                                     "04/04/2025,Rent,300.00,900.00 Cr\n"
                                     "05/04/2025,Refund,50.00 Cr,850.00 Cr\n"
                                     "06/04/2025,Cash,200.00,\n";

} // namespace

class BankScreensTest : public QObject
{
    Q_OBJECT
private slots:
    // Screenshots for looking at the screens: set VARNELO_SCREENSHOT_DIR to a folder to have them written.
    void screenshots()
    {
        const QString dir = testsupport::screenshotDir();
        // Without the folder the test is skipped before the database and pages are built.
        if (dir.isEmpty())
            QSKIP("VARNELO_SCREENSHOT_DIR is not set");
        Books b;
        // An account with full bank details, a party rule that posts by itself and a rule limited
        // to money out give the cards and the rules list something of each kind to show.
        b.temp.sync([&](sql::Executor &ex) {
            AccountsChanges c = AccountsChanges::insert("1120", "HDFC Current", "asset");
            c.isBankAccount = true;
            c.bankName = QString("HDFC Bank");
            c.bankAccountNo = QString("50100234567");
            c.ifscCode = QString("HDFC0001234");
            b.db().accounts().insert(ex, c);
            BankRulesChanges rule = BankRulesChanges::insert("ACME");
            rule.partyId = b.acme;
            rule.autoPost = true;
            upsertBankRule(ex, b.db(), rule);
            BankRulesChanges rent = BankRulesChanges::insert("rent");
            rent.accountHeadId = b.rent;
            rent.direction = QString("out");
            upsertBankRule(ex, b.db(), rent);
        });
        b.import({_row(1, 12500, "NEFT ACME TRADERS INV 104"), _row(2, -18000, "RENT APRIL"), _row(3, -20, "TEA"),
                  _row(4, 5.25, "INTEREST"), _row(5, -100, "UPI ZEN MART"), _row(6, 0, "")});
        testsupport::ScreenshotLooks looks;
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            looks.use(brightness);
            const QString look = testsupport::ScreenshotLooks::name(brightness);
            // Gives a page its final size, waits for its data, takes the picture and deletes the
            // page. The pointer passed in must not be used afterwards.
            const auto save = [&](QWidget *w, const QString &name) {
                w->resize(1000, 720);
                testsupport::settle(b.db());
                QVERIFY(testsupport::saveScreenshot(w, "bank_" + name + "_" + look + ".png"));
                delete w;
            };
            auto *bank = b.show(new BankScreen(b.owner, {}));
            QTRY_VERIFY(bank->isLoaded());
            save(bank, "accounts");
            auto *statements = b.show(new BankStatementsScreen(b.owner, b.bank, {}));
            save(statements, "statements");
            auto *import = b.show(new BankImportScreen(b.owner, b.bank, {}));
            import->openFile(
                b.file("may.csv", _csv({"01/05/2024,NEFT ACME,,1000.00,1000.00", "02/05/2024,RENT MAY,500.00,,500.00",
                                        "bad row,X,,,", "03/05/2024,TEA,20.00,,480.00"})));
            QTRY_VERIFY(import->result().has_value());
            save(import, "import");
            auto *directions = b.show(new BankImportScreen(b.owner, b.bank, {}));
            directions->openFile(b.file("april.csv", kCreditsMarkedCsv));
            QTRY_VERIFY(directions->result().has_value());
            // Size and data come before scrolling, because both change how far the page can
            // scroll. A maximum read earlier would leave the picture short of the end.
            directions->resize(1000, 720);
            testsupport::settle(b.db());
            auto *directionsScroll = directions->findChild<QScrollArea *>();
            QVERIFY(directionsScroll);
            directionsScroll->verticalScrollBar()->setValue(directionsScroll->verticalScrollBar()->maximum());
            save(directions, "import_directions");
            auto *limits = b.show(new BankImportScreen(b.owner, b.bank, {}));
            // The invoice text is 12 characters repeated 120 times, so the narration runs to more
            // than 1440 characters and is cut. The twenty nines are too large an amount, so that
            // line is left out.
            limits->openFile(b.file(
                "june.csv",
                _csv({"01/06/2024,NEFT ACME TRADERS " + QString("INVOICE 104 ").repeated(120) + ",,1000.00,1000.00",
                      "02/06/2024,RENT JUNE,99999999999999999999,,", "03/06/2024,TEA,20.00,,980.00"})));
            QTRY_VERIFY(limits->result().has_value());
            limits->resize(1000, 720);
            testsupport::settle(b.db());
            // The preview, with the cut narration and the row left out, scrolled into view.
            auto *scroll = limits->findChild<QScrollArea *>();
            QVERIFY(scroll);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            save(limits, "import_limits");
            // The reading card, caught before the read's answer can arrive (no event is processed in between).
            BankImportScreen::Actions slowNow;
            slowNow.slowReadingAfter = std::chrono::milliseconds(0);
            // The save helper is not used for this one, as it waits for the data to settle and the
            // reading card could be gone by then. Size, picture and deletion are therefore done by
            // hand.
            auto *reading = b.show(new BankImportScreen(b.owner, b.bank, slowNow));
            reading->resize(1000, 720);
            reading->openFile(b.file("year.csv", _csv({"01/05/2024,NEFT ACME,,1000.00,1000.00"})));
            QVERIFY(testsupport::saveScreenshot(reading, "bank_import_reading_" + look + ".png"));
            delete reading;
            // Files cut short or damaged, as the corpus holds them: what could not be read is said above the preview.
            for (const char *name : {"cut_inside_quote.csv", "damaged_stream.pdf", "cut_90.pdf"}) {
                QFile fixture(QStringLiteral(VARNELO_FIXTURES_DIR "/statements/") + QString::fromUtf8(name));
                QVERIFY(fixture.open(QIODevice::ReadOnly));
                auto *cut = b.show(new BankImportScreen(b.owner, b.bank, {}));
                cut->openFile(b.file(QString::fromUtf8(name), fixture.readAll()));
                // Either outcome is worth a picture: some damaged files still give lines, others
                // end in an error. The longer timeout leaves room for the reading itself.
                QTRY_VERIFY_WITH_TIMEOUT(cut->result().has_value() || !cut->errorMessage().isEmpty(), 30000);
                save(cut, "import_" + QFileInfo(QString::fromUtf8(name)).completeBaseName());
            }
            auto *errors = b.show(new BankImportScreen(b.owner, b.bank, {}));
            errors->openFile(b.file("old.xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
            QTRY_VERIFY(!errors->errorMessage().isEmpty());
            save(errors, "import_error");
            auto *reconcile = b.show(new BankReconcileScreen(b.owner, b.bank, {}));
            QTRY_VERIFY(reconcile->isLoaded());
            save(reconcile, "reconcile");
            auto *rules = b.show(new BankRulesScreen(b.owner, {}));
            QTRY_VERIFY(rules->isLoaded());
            save(rules, "rules");
            save(b.show(new BankRuleFormScreen(b.owner, std::nullopt, [] {})), "rule_form");
            // The sheet lives on the stack although it has a parent. It is destroyed at the end of
            // each round, before the window, and takes itself off the window's children, so it is
            // not deleted twice.
            BankMatchSheet sheet(b.owner, false, newLedger(b.owner), &b.window);
            sheet.show();
            QVERIFY(QTest::qWaitForWindowExposed(&sheet));
            testsupport::settle(b.db());
            QVERIFY(testsupport::saveScreenshot(&sheet, "bank_match_sheet_" + look + ".png"));
        }
    }

    void accountCardTexts()
    {
        // The last four characters stay visible behind four bullets, whatever the length of the
        // number. With four characters or fewer nothing is hidden, so "4567" and "12" come back
        // whole.
        QCOMPARE(BankScreen::maskAccountNo("50100234567"), QString("\u2022\u2022\u2022\u20224567"));
        QCOMPARE(BankScreen::maskAccountNo("4567"), QString("4567"));
        QCOMPARE(BankScreen::maskAccountNo("12"), QString("12"));
        Account a;
        a.isBankAccount = true;
        a.bankName = QString("HDFC Bank");
        a.bankAccountNo = QString("50100234567");
        a.ifscCode = QString("HDFC0001234");
        QCOMPARE(BankScreen::bankDetailLine(a),
                 QString("HDFC Bank \u00B7 \u2022\u2022\u2022\u20224567 \u00B7 HDFC0001234"));
        // A missing part takes its separator with it, so the line does not begin with a dot. An
        // account not marked as a bank account has no line at all, even though its number is still
        // filled in.
        a.bankName = QString();
        QCOMPARE(BankScreen::bankDetailLine(a), QString("\u2022\u2022\u2022\u20224567 \u00B7 HDFC0001234"));
        a.isBankAccount = false;
        QCOMPARE(BankScreen::bankDetailLine(a), QString());

        // No counts yet shows an ellipsis, which is different from counts that are all zero: those
        // mean that no statement was imported.
        QCOMPARE(BankScreen::countsText(std::nullopt), QString("\u2026"));
        QCOMPARE(BankScreen::countsText(BankTxnCounts{0, 0, 0}), QString("No statement imported yet"));
        QCOMPARE(BankScreen::countsText(BankTxnCounts{0, 5, 0}), QString("5 waiting \u00B7 0 posted"));
        // The counts are given as ignored, waiting and posted. The ignored part appears only when
        // it is not zero, while waiting and posted are shown even at zero once there are lines.
        QCOMPARE(BankScreen::countsText(BankTxnCounts{2, 12, 30}),
                 QString("12 waiting \u00B7 30 posted \u00B7 2 ignored"));
        QCOMPARE(BankScreen::countsText(BankTxnCounts{0, 0, 45}), QString("0 waiting \u00B7 45 posted"));
    }

    void bankScreenFollowsCountsAndRefusesTheSystemAccount()
    {
        Books b;
        auto *screen = b.show(new BankScreen(b.owner, {}));
        QTRY_VERIFY(screen->isLoaded());
        // The cards are built again when the counts arrive: each look finds the card afresh.
        QTRY_COMPARE(_cardCounts(screen, b.bank.id), QString("No statement imported yet"));
        // Written behind the open page, which has to notice the change by itself; the test does
        // not ask it to reload.
        b.import({_row(1, 10, "a"), _row(2, 20, "b"), _row(3, -5, "c"), _row(4, 1, "d"), _row(5, 2, "e")});
        QTRY_COMPARE(_cardCounts(screen, b.bank.id), QString("5 waiting \u00B7 0 posted"));

        // A system account without statements: the chart's own refusal.
        auto *cashCard = child<QWidget>(screen, "accountCard_" + QString::number(b.cash.id));
        // The menu action is triggered directly, so no popup has to be opened and closed.
        child<QToolButton>(cashCard, "accountMenuButton")
            ->menu()
            ->findChild<QAction *>("deleteAccountAction")
            ->trigger();
        auto *dialog = _dialog(screen, "deleteAccountDialog");
        QVERIFY(_dialogText(dialog).contains("Delete " + b.cash.name + "?"));
        child<QPushButton>(dialog, "confirmButton")->click();
        // This refusal comes after the confirmation, from the attempt to delete. An account with
        // imported statements is refused earlier, before a dialog opens, as the next test shows.
        // The count at the end proves that the row survived.
        QTRY_COMPARE(b.message(), b.cash.name +
                                      " is used by the app's own posting rules and cannot be deleted. You can "
                                      "rename it instead.");
        QCOMPARE(b.count("SELECT COUNT(*) FROM accounts WHERE id = ?", {b.cash.id}), 1);
    }

    void anAccountWithStatementsIsRefusedWithItsOwnSentence()
    {
        Books b;
        int64_t hdfc = 0;
        b.temp.sync([&](sql::Executor &ex) {
            AccountsChanges c = AccountsChanges::insert("1120", "HDFC Current", "asset");
            c.isBankAccount = true;
            hdfc = b.db().accounts().insert(ex, c);
        });
        // The lines go to the new account, not to the fixture's own bank account, so it is the
        // statements that stand in the way here and not the rule about system accounts.
        b.import({_row(1, 10, "a")}, hdfc);
        auto *screen = b.show(new BankScreen(b.owner, {}));
        QTRY_VERIFY(screen->findChild<QWidget *>("accountCard_" + QString::number(hdfc)));
        auto *card = child<QWidget>(screen, "accountCard_" + QString::number(hdfc));
        child<QToolButton>(card, "accountMenuButton")->menu()->findChild<QAction *>("deleteAccountAction")->trigger();
        QTRY_COMPARE(b.message(), QString("Delete this account's imported statements first."));
        // Checked after the message has appeared, so the click has been dealt with and a dialog
        // would already be there.
        QVERIFY(!screen->findChild<ConfirmDialog *>("deleteAccountDialog"));
    }

    void statementTilesAndDeleteRights()
    {
        // Without dates the subtitle is the row count alone; with both dates the range is put
        // before it.
        QCOMPARE(BankStatementsScreen::subtitle(BankImport{.rowCount = 87}), QString("87 row(s)"));
        BankImport dated;
        dated.rowCount = 87;
        dated.fromDate = QDateTime(QDate(2024, 4, 1), QTime(0, 0));
        dated.toDate = QDateTime(QDate(2024, 4, 30), QTime(0, 0));
        QCOMPARE(BankStatementsScreen::subtitle(dated), QString("01/04/2024 \u2013 30/04/2024 \u00B7 87 row(s)"));
        // The first number is how many lines were posted, the second how many there are in all. At
        // 0 posted the sentence about vouchers is left out.
        QCOMPARE(BankStatementsScreen::deleteText({0, 12}, "apr.csv"),
                 QString("This removes 12 transaction(s) imported from \"apr.csv\". This cannot be undone."));
        QCOMPARE(BankStatementsScreen::deleteText({3, 40}, "apr.csv"),
                 QString("This removes 40 transaction(s) imported from \"apr.csv\". 3 of them were already posted as "
                         "voucher(s) \u2014 those voucher(s) will be deleted too. This cannot be undone."));

        Books b;
        QList<BankRow> rows;
        // The days run from 1 to 28 and start again, so the subtitle below ends on 28/04/2024.
        // Each line has its own amount and narration, so none counts as a repeat and all 40 are
        // stored.
        for (int i = 0; i < 40; ++i)
            rows << _row(1 + i % 28, -(i + 1), QString("line %1").arg(i));
        const auto statement = b.import(rows);
        b.temp.sync([&](sql::Executor &ex) {
            // The three oldest lines get an account, the other 37 stay without one. Posting takes
            // the matched lines only, which gives the three vouchers counted below and the 3 in
            // the delete text.
            ex.forEachRow("SELECT id FROM bank_txns ORDER BY id LIMIT 3", {},
                          [&](sql::Statement &st) { setBankTxnMatch(ex, b.db(), st.int64(0), b.rent, std::nullopt); });
            postMatchedBankTxns(ex, b.db(), b.bank.id, std::nullopt);
        });
        QCOMPARE(b.count("SELECT COUNT(*) FROM vouchers"), 3);

        auto *refused = b.show(new BankStatementsScreen(b.cashier, b.bank));
        QTRY_VERIFY(refused->isLoaded());
        auto *tile = child<QWidget>(refused, "importTile_" + QString::number(*statement.importId));
        child<QToolButton>(tile, "deleteStatementButton")->click();
        // A cashier is told at once, without a confirmation dialog, and nothing is deleted.
        QTRY_COMPARE(b.message(), BankStatementsScreen::kDeleteRefusal);
        QVERIFY(!refused->findChild<ConfirmDialog *>("deleteStatementDialog"));
        delete refused;

        auto *screen = b.show(new BankStatementsScreen(b.owner, b.bank));
        QTRY_VERIFY(screen->isLoaded());
        // The earlier tile was deleted together with the cashier's page, so the pointer has to be
        // set again before it is used.
        tile = child<QWidget>(screen, "importTile_" + QString::number(*statement.importId));
        QCOMPARE(child<QLabel>(tile, "importSubtitle")->text(),
                 QString("01/04/2024 \u2013 28/04/2024 \u00B7 40 row(s)"));
        child<QToolButton>(tile, "deleteStatementButton")->click();
        auto *dialog = _dialog(screen, "deleteStatementDialog");
        QVERIFY(_dialogText(dialog).contains(BankStatementsScreen::deleteText({3, 40}, "april.csv")));
        child<QPushButton>(dialog, "confirmButton")->click();
        QTRY_COMPARE(b.message(), QString("Statement deleted"));
        // The vouchers made from the statement's lines go with it, as the dialog said.
        QCOMPARE(b.count("SELECT COUNT(*) FROM vouchers"), 0);
        QTRY_COMPARE(child<QLabel>(screen, "emptyText")->isVisible(), true);
    }

    void importWritesNewLinesAndGivesWayToReconcile()
    {
        Books b;
        int reconciled = 0;
        // Each screen made here counts its hand-over to the reconcile page in the same counter. A
        // count that stays the same therefore shows that an import did not lead on.
        const auto screenFor = [&](const Account &account) {
            BankImportScreen::Actions actions;
            actions.openReconcile = [&](const Account &) { ++reconciled; };
            return b.show(new BankImportScreen(b.owner, account, actions));
        };
        const QStringList lines{"01/04/2024,NEFT ACME,,1000.00,1000.00", "02/04/2024,RENT APRIL,500.00,,500.00",
                                "03/04/2024,TEA,20.00,,480.00",          "04/04/2024,INTEREST,,5.00,485.00",
                                "05/04/2024,UPI ZEN,100.00,,385.00",     "06/04/2024,UPI ZEN,100.00,,285.00",
                                "07/04/2024,SALARY,200.00,,85.00",       "08/04/2024,NEFT ACME,,900.00,985.00",
                                "09/04/2024,CHARGES,5.00,,980.00",       "10/04/2024,ATM,80.00,,900.00"};
        auto *first = screenFor(b.bank);
        first->openFile(b.file("first.csv", _csv(lines.mid(0, 4))));
        QTRY_VERIFY(first->result().has_value());
        QCOMPARE(first->result()->rows.size(), 4);
        child<QPushButton>(first, "importButton")->click();
        QTRY_COMPARE(reconciled, 1);
        QCOMPARE(b.message(), QString("4 imported"));

        auto *second = screenFor(b.bank);
        second->openFile(b.file("all.csv", _csv(lines)));
        QTRY_VERIFY(second->result().has_value());
        // The lines the account holds are said before the import, and the button counts only the new ones.
        QTRY_COMPARE(child<QPushButton>(second, "importButton")->text(), QString("Import 6 transaction(s)"));
        QCOMPARE(child<QLabel>(second, "alreadyThereText")->text(),
                 QString("4 of these 10 line(s) are already imported into this account and will be left out."));
        // The layout is found from the headings, and both files have the same ones, so it must
        // come out equal although the second file is longer.
        QVERIFY(second->columnLayout()->toJsonText() == first->columnLayout()->toJsonText());
        child<QPushButton>(second, "importButton")->click();
        QTRY_COMPARE(reconciled, 2);
        QCOMPARE(b.message(), QString("6 imported \u00B7 4 already there"));
        // The stored row count is the number of lines written, 6, and not the 10 lines of the
        // file.
        QCOMPARE(b.count("SELECT row_count FROM bank_imports ORDER BY id DESC LIMIT 1"), 6);
        QCOMPARE(b.count("SELECT COUNT(*) FROM bank_txns"), 10);

        // The screen keeps its result after an import, so the same button can be clicked again.
        // This time nothing is new: the message says so, no second import record is added and the
        // reconcile page is not opened.
        child<QPushButton>(second, "importButton")->click();
        QTRY_COMPARE(b.message(), QString("Every transaction in that file is already imported."));
        QCOMPARE(reconciled, 2);
        QCOMPARE(b.count("SELECT COUNT(*) FROM bank_imports"), 2);

        // The same file chosen again: said before the click, and nothing to import.
        auto *third = screenFor(b.bank);
        third->openFile(b.file("all.csv", _csv(lines)));
        QTRY_VERIFY(third->result().has_value());
        QTRY_COMPARE(child<QPushButton>(third, "importButton")->text(), QString("Import 0 transaction(s)"));
        QVERIFY(!child<QPushButton>(third, "importButton")->isEnabled());
        QCOMPARE(child<QLabel>(third, "alreadyThereText")->text(),
                 QString("Every transaction in that file is already imported."));
        // The zero in the second place adds no part to the message; the counts that are not zero
        // are joined with dots.
        QCOMPARE(BankImportScreen::importedText(6, 0, 2, 1),
                 QString("6 imported \u00B7 2 matched by rules \u00B7 1 posted automatically"));
    }

    void directionsGuessesAndRepeatsAreSaid()
    {
        Books b;
        int reconciled = 0;
        BankImportScreen::Actions actions;
        actions.openReconcile = [&](const Account &) { ++reconciled; };
        auto *screen = b.show(new BankImportScreen(b.owner, b.bank, actions));
        screen->openFile(b.file("april.csv", kCreditsMarkedCsv));
        QTRY_VERIFY(screen->result().has_value());
        QList<double> amounts;
        for (const BankRow &row : screen->result()->rows)
            amounts << row.amount;
        // From 1000.00 the marked lines give -500 and then +700, and the second Salary line is
        // dropped. Rent carries no mark, but the balance falls from 1200 to 900, so it is -300.
        // The refund keeps its Cr mark as +50. The cash line has neither mark nor balance and is
        // taken as money out.
        QCOMPARE(amounts, QList<double>({-500, 700, -300, 50, -200}));
        QCOMPARE(child<QLabel>(screen, "guessedText")->text(),
                 QString("1 line(s) carry no direction (no debit or credit column, Dr/Cr mark or balance move) and "
                         "are taken as money out, or as money in where the narration begins with \"BY\" (file rows "
                         "8). Check them before posting."));
        // The refund is file row 7. It is marked Cr, yet the balance falls from 900.00 to 850.00,
        // so the mark and the balance disagree. The mark decides the amount and the line is listed
        // for checking.
        QCOMPARE(child<QLabel>(screen, "againstBalanceText")->text(),
                 QString("1 line(s) go against their running balance (file rows 7). Check them before posting."));
        QCOMPARE(child<QLabel>(screen, "repeatedText")->text(),
                 QString("1 line(s) repeat an earlier line exactly, balance included, and are imported once."));
        // Repeated and guessed lines are not unreadable ones: the skipped text stays away, and the
        // opening balance row is not counted there either.
        QVERIFY(!screen->findChild<QLabel *>("skippedText"));
        QCOMPARE(child<QPushButton>(screen, "importButton")->text(), QString("Import 5 transaction(s)"));
        child<QPushButton>(screen, "importButton")->click();
        QTRY_COMPARE(reconciled, 1);
        QCOMPARE(b.message(), QString("5 imported \u00B7 1 repeated in the file \u00B7 1 with a guessed direction"));
        QCOMPARE(b.count("SELECT COUNT(*) FROM bank_txns"), 5);
        // The lines of -500, -300 and -200; the guessed one is stored like the others.
        QCOMPARE(b.count("SELECT COUNT(*) FROM bank_txns WHERE amount < 0"), 3);
        // Eight row numbers are listed, and the ellipsis stands for the ninth.
        QCOMPARE(BankImportScreen::againstBalanceText({2, 3, 4, 5, 6, 7, 8, 9, 10}),
                 QString("9 line(s) go against their running balance (file rows 2, 3, 4, 5, 6, 7, 8, 9\u2026). Check "
                         "them before posting."));
    }

    // A PDF printed with its wrapped narrations running over the rows beside them: the lines whose narration may be
    // mixed with their neighbours' are listed before the import.
    void narrationsPrintedOverOtherTextAreListed()
    {
        Books b;
        QFile pdf(QStringLiteral(VARNELO_FIXTURES_DIR "/statements/office_dr_cr_credit_first.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        auto *screen = b.show(new BankImportScreen(b.owner, b.bank, {}));
        screen->openFile(b.file("july.pdf", pdf.readAll()));
        QTRY_VERIFY(screen->result().has_value());
        QCOMPARE(screen->result()->rows.size(), 30);
        const QString said = child<QLabel>(screen, "overprintedText")->text();
        // The count is taken from the result instead of being written out, so the check ties the
        // sentence to what the reader found. The ending with an ellipsis shows that there were
        // more lines than the list names.
        QVERIFY2(said.startsWith(QString::number(screen->result()->overprintedNarrations.size()) +
                                 " narration(s) are printed over other text on the statement, so their words may be "
                                 "mixed with the lines beside them (lines "),
                 qPrintable(said));
        QVERIFY(said.endsWith("\u2026). Check them before posting."));
    }

    // A file cut short, and a balance that jumps over lines the file does not hold, are said on the screen
    // before the import: the cut row by its number, the break by the rows on either side.
    void cutFilesAndBalanceBreaksAreSaidBeforeTheImport()
    {
        Books b;
        auto *screen = b.show(new BankImportScreen(b.owner, b.bank, {}));
        screen->openFile(b.file("cut.csv", "\"Date\",\"Narration\",\"Withdrawal\",\"Deposit\",\"Balance\"\r\n"
                                           "\"01/04/2024\",\"SALARY\",\"\",\"5,000.00\",\"5,000.00\"\r\n"
                                           "\"02/04/2024\",\"RENT\",\"1,25"));
        QTRY_VERIFY(screen->result().has_value());
        // The quoted figure on row 3 is never closed, so the row is left out whole. Its "1,25"
        // must not turn up as an amount. The salary line before it can still be imported.
        QCOMPARE(screen->result()->rows.size(), 1);
        QCOMPARE(child<QFrame>(screen, "noticeCard")->findChild<QLabel *>("errorMessage")->text(),
                 QString("The file ends in the middle of row 3, so that row is left out: the file looks cut short. "
                         "Download the statement again to import every line."));
        QVERIFY(child<QPushButton>(screen, "importButton")->isEnabled());

        screen->openFile(
            b.file("gap.csv", _csv({"01/04/2024,SALARY,,5000.00,5000.00", "02/04/2024,RENT,1000.00,,4000.00",
                                    "05/04/2024,TEA,20.00,,3480.00", "06/04/2024,FEE,10.00,,3470.00"})));
        // The same screen is used for one file after another, so these waits depend on openFile
        // dropping the earlier result. If it kept it, the wait would end at once and the checks
        // would look at the old file.
        QTRY_VERIFY(screen->result().has_value());
        QVERIFY(!screen->findChild<QFrame *>("noticeCard"));
        // After the rent on row 3 the balance is 4000.00. Tea for 20.00 should leave 3980.00, but
        // row 4 says 3480.00, so 500.00 is unaccounted for between the two. Row 5 follows on from
        // row 4 and is not named.
        QCOMPARE(child<QLabel>(screen, "balanceBreaksText")->text(),
                 QString("The balance does not follow between file rows 3 and 4: lines may be missing there."));

        // Without a balance column, a last amount cut short before its paise is said too.
        screen->openFile(b.file("nobalance.csv", "Date,Narration,Withdrawal,Deposit\n01/04/2024,SALARY,,5000.00\n"
                                                 "02/04/2024,RENT,1000.00,\n03/04/2024,SALES,,12"));
        QTRY_VERIFY(screen->result().has_value());
        // The "12" on row 4 could be the start of a longer figure, as the file stops right after
        // it and the other amounts are written with two decimals. With no balance to check it
        // against, the row is not taken.
        QCOMPARE(screen->result()->rows.size(), 2);
        QTRY_VERIFY(child<QFrame>(screen, "noticeCard")
                        ->findChild<QLabel *>("errorMessage")
                        ->text()
                        .startsWith("The file ends in row 4 without a line end, and the last figure of that row is "
                                    "written shorter than every other figure of its column"));

        // A workbook's summary under its own heading is named as one, not as a row that could not be read.
        screen->openFile(b.file("summary.csv", _csv({"01/04/2024,SALARY,,5000.00,5000.00",
                                                     "02/04/2024,RENT,1000.00,,4000.00", "STATEMENT SUMMARY",
                                                     "Opening Balance,Debits,Credits,Closing Balance",
                                                     "0.00,1000.00,5000.00,4000.00"})));
        QTRY_VERIFY(screen->result().has_value());
        QCOMPARE(screen->result()->rows.size(), 2);
        QVERIFY(!screen->findChild<QLabel *>("skippedText"));
        // The heading is row 1, the two lines are rows 2 and 3, the summary's title is row 4 and
        // its own headings row 5. That leaves the figures on row 6.
        QCOMPARE(child<QLabel>(screen, "summaryText")->text(),
                 QString("File row 6 sums the statement up (opening balance, totals, closing balance), no "
                         "transaction."));
        // Each side of a break carries a line number, a date and an amount. In a PDF the reader of
        // the message cannot count file rows, so date and amount name the line. A side without an
        // amount is a printed balance and is worded that way.
        BalanceBreak pdfBreak{{7, QDate(2024, 4, 2), -1000}, {9, QDate(2024, 4, 5), 20.5}};
        BalanceBreak closing{{9, QDate(2024, 4, 5), 20.5}, {12, QDate(2024, 4, 30), std::nullopt}};
        QCOMPARE(BankImportScreen::balanceBreaksText({pdfBreak, closing}, true),
                 QString::fromUtf8("The balance does not follow between the line of 02 Apr 2024 (−₹1,000.00) and the "
                                   "line of 05 Apr 2024 (+₹20.50): lines may be missing there.\nThe balance does not "
                                   "follow between the line of 05 Apr 2024 (+₹20.50) and the balance of 30 Apr 2024: "
                                   "lines may be missing there."));
    }

    void amountsPastTheLimitAreNamedAndLongTextsCut()
    {
        Books b;
        int reconciled = 0;
        BankImportScreen::Actions actions;
        actions.openReconcile = [&](const Account &) { ++reconciled; };
        auto *screen = b.show(new BankImportScreen(b.owner, b.bank, actions));
        const QString limit = QString::fromUtf8(" (₹10,00,00,00,000 at most)");
        // One line tests the cut and one the limit: 5000 characters of narration are shortened and
        // the line is kept, while the amount of twenty nines drops its line. It is the second
        // line, so file row 3.
        screen->openFile(
            b.file("april.csv", _csv({"01/04/2024," + QString(5000, u'n') + ",,1000.00,1000.00",
                                      "02/04/2024,RENT,99999999999999999999,,", "03/04/2024,TEA,20.00,,980.00"})));
        QTRY_VERIFY(screen->result().has_value());
        QCOMPARE(screen->result()->rows.size(), 2);
        // The ellipsis takes the last place, so the cut text is exactly as long as the limit and
        // not one character longer. The database length checked below must therefore equal the
        // limit.
        QCOMPARE(screen->result()->rows[0].narration, QString(kMaxImportedNarration - 1, u'n') + QChar(0x2026));
        QCOMPARE(screen->result()->skipped, QList<int>({3}));
        QCOMPARE(child<QLabel>(screen, "rowErrorsText")->text(),
                 "Row 3: Amount too large: 99999999999999999999" + limit);
        child<QPushButton>(screen, "importButton")->click();
        QTRY_COMPARE(reconciled, 1);
        QCOMPARE(b.count("SELECT COUNT(*) FROM bank_txns"), 2);
        QCOMPARE(b.count("SELECT MAX(length(narration)) FROM bank_txns"), kMaxImportedNarration);

        // A workbook whose one narration is a shared string of 8 million characters (8 kB deflated): read with
        // the narration cut, and imported as such.
        QByteArray shared;
        // Room for the text and its tags is reserved at once, so the array does not grow and copy
        // its 8 MB again.
        shared.reserve(8 * 1024 * 1024 + 64);
        shared.append("<si><t>").append(8 * 1024 * 1024, 'N').append("</t></si>");
        const auto cell = [](const QByteArray &text) { return "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>"; };
        // The narration cell holds only the number 0, which points at the first shared string. The
        // other cells carry their text in the sheet itself.
        const QByteArray sheet = "<row>" + cell("Date") + cell("Narration") + cell("Deposit") + "</row><row>" +
                                 cell("04/04/2024") + "<c t=\"s\"><v>0</v></c>" + cell("500.00") + "</row>";
        const QByteArray workbook =
            importtest::makeXlsx({{"xl/sharedStrings.xml", importtest::sharedStringsXml(shared)},
                                  {"xl/worksheets/sheet1.xml", importtest::sheetXml(sheet)}});
        auto *huge = b.show(new BankImportScreen(b.owner, b.bank, actions));
        huge->openFile(b.file("huge.xlsx", workbook));
        QTRY_VERIFY_WITH_TIMEOUT(huge->result().has_value(), 30000); // 8 MB of text to read, on a loaded machine too
        QCOMPARE(huge->result()->rows.size(), 1);
        QCOMPARE(huge->result()->rows[0].narration, QString(kMaxImportedNarration - 1, u'N') + QChar(0x2026));
        child<QPushButton>(huge, "importButton")->click();
        QTRY_COMPARE(reconciled, 2);
        // The amount picks the workbook's line out of the three now stored; the others came in
        // with 1000 and -20.
        QCOMPARE(b.count("SELECT length(narration) FROM bank_txns WHERE amount = 500"), kMaxImportedNarration);

        // Many reasons: three shown, then how many more; a PDF's are its text lines.
        const QList<StatementRowError> errors = {{4, "A"}, {5, "B"}, {0, "C"}, {9, "D"}, {11, "E"}};
        // An error with row number 0 belongs to no row and is shown without a "Row" in front. Of
        // five errors three are shown, which leaves "and 2 more".
        QCOMPARE(BankImportScreen::rowErrorsText(errors, false), QString("Row 4: A\nRow 5: B\nC\n\u2026and 2 more"));
        QCOMPARE(BankImportScreen::rowErrorsText(errors.mid(0, 1), true), QString("Line 4: A"));
    }

    void readingErrorsShowTheirCards()
    {
        Books b;
        auto *screen = b.show(new BankImportScreen(b.owner, b.bank, {}));
        // The wait is for a message that is not empty, so it depends on openFile clearing the one
        // before. Otherwise the helper would return the previous file's message.
        const auto errorOf = [&](const QString &name, const QByteArray &bytes) {
            screen->openFile(b.file(name, bytes));
            testsupport::waitUntil([&] { return !screen->errorMessage().isEmpty(); });
            return screen->errorMessage();
        };
        // The length is given because the bytes hold zeros, and without it the array would end at
        // the first of them.
        QCOMPARE(errorOf("old.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10)),
                 QString("The old .xls format cannot be read. Open it and use \"Save as\" \u2192 .xlsx or .csv."));
        QVERIFY(screen->findChild<QWidget *>("errorCard"));
        // Rows of blanks and commas count as no rows at all, so this is an empty file and not one
        // with unknown columns.
        QCOMPARE(errorOf("blank.csv", " \n,,\n"), QString("That file has no rows in it."));
        QCOMPARE(errorOf("words.csv", "alpha,beta\ngamma,delta\n"),
                 QString("The date and amount columns could not be found. Set them by hand below."));
        // Here the user can still help by setting the columns, so that card is offered. There is
        // nothing to preview until a layout is known.
        QVERIFY(screen->findChild<QWidget *>("columnsCard"));
        QVERIFY(!screen->findChild<QWidget *>("previewCard"));
        QCOMPARE(errorOf("scan.pdf", importtest::makePdf({})),
                 QString("This PDF has no text in it \u2014 it is a scan. Download the statement as CSV or Excel from "
                         "net banking instead."));
        // This PDF does have text, unlike the one before, but no line in it looks like a
        // transaction. The two cases get different advice.
        QCOMPARE(errorOf("letter.pdf", importtest::makePdf({importtest::textStream("(Dear customer) Tj")})),
                 QString("No transaction lines were recognised in that PDF. Bank PDF layouts vary a lot; a CSV or "
                         "Excel download imports reliably."));
    }

    // A bank's "Excel" download is often text named .xls, tab-separated under a title line full of commas, or a
    // web page's table: the screen reads it as the table reader does, and keeps the old-format sentence for a real
    // legacy workbook.
    void xlsFilesAreJudgedByTheirContent()
    {
        Books b;
        auto *screen = b.show(new BankImportScreen(b.owner, b.bank, {}));
        const QByteArray tabs = "Date\tNarration\tWithdrawal\tDeposit\tBalance\n"
                                "01/04/2024\tNEFT ACME\t\t1000.00\t1000.00\n02/04/2024\tTEA\t20.00\t\t980.00\n";
        const QByteArray titled = "Statement of A/c 50100012345678, MAHALAXMI TEXTILES, Fort, Mumbai\n" + tabs;
        const QByteArray page = "<html><body><table><tr><th>Date</th><th>Narration</th><th>Withdrawal</th>"
                                "<th>Deposit</th><th>Balance</th></tr><tr><td>01/04/2024</td><td>NEFT ACME</td>"
                                "<td></td><td>1,000.00</td><td>1,000.00</td></tr><tr><td>02/04/2024</td><td>TEA</td>"
                                "<td>20.00</td><td></td><td>980.00</td></tr></table></body></html>";
        // The same as "Unicode text": UTF-16 with its byte-order mark.
        QByteArray unicode("\xFF\xFE");
        for (QChar c : QString::fromLatin1(tabs)) {
            // The low byte goes first, to agree with the mark at the start of the array. For these
            // Latin-1 characters the high byte is zero.
            unicode += char(c.unicode() & 0xFF);
            unicode += char(c.unicode() >> 8);
        }
        // The same text is tried under several names, and several contents under the same name.
        // The result has to follow the content, so only the last case, with the legacy signature,
        // expects the refusal.
        const struct
        {
            const char *name;
            QByteArray bytes;
            int rows; // -1: refused with the sentence
        } cases[] = {
            {"statement.xls", tabs, 2},
            {"STATEMENT.XLS", tabs, 2},
            {"statement.xls", titled, 2},
            {"statement.xls", page, 2},
            {"statement.xls", unicode, 2},
            {"Statement.txt", unicode, 2},
            {"statement.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'), -1},
        };
        for (const auto &c : cases) {
            screen->openFile(b.file(c.name, c.bytes));
            // Some cases end in a result and one in an error, so the wait is for the end of the
            // reading and not for either of them.
            QTRY_VERIFY(!screen->isReading());
            if (c.rows < 0) {
                QCOMPARE(
                    screen->errorMessage(),
                    QString("The old .xls format cannot be read. Open it and use \"Save as\" \u2192 .xlsx or .csv."));
                QVERIFY(!screen->result());
            } else {
                // Checked before the result is waited for, so a refused file fails with its own
                // message instead of a timeout.
                QVERIFY2(screen->errorMessage().isEmpty(), qPrintable(screen->errorMessage()));
                QTRY_VERIFY(screen->result().has_value());
                QCOMPARE(screen->result()->rows.size(), c.rows);
                QCOMPARE(screen->result()->rows[0].amount, 1000.0);
            }
        }
    }

    // A large statement is read away from the window: the event loop keeps turning, the card says the read
    // takes long, and Cancel abandons it with nothing kept or stored.
    void aLargeFileKeepsTheWindowResponsiveAndCancelStopsIt()
    {
        Books b;
        QByteArray csv = "Date,Narration,Withdrawal,Deposit,Balance\n";
        double balance = 0;
        // The balance grows by 10 with each line, so the figures agree and no line is reported.
        // The number in the narration makes each line different, so all 200000 count at the end.
        for (int i = 0; i < 200000; ++i) {
            balance += 10;
            csv += QByteArray::number(1 + i % 28) + "/04/2024,NEFT PAYMENT FROM CUSTOMER NUMBER " +
                   QByteArray::number(i) + ",,10.00," + QByteArray::number(balance, 'f', 2) + "\n";
        }
        BankImportScreen::Actions actions;
        // The note about a long read normally waits for its own delay. It is shortened here so
        // that it appears while the file is certain to be still in progress.
        actions.slowReadingAfter = std::chrono::milliseconds(100);
        auto *screen = b.show(new BankImportScreen(b.owner, b.bank, actions));
        int ticks = 0;
        QTimer beat;
        // The timer lives in the test's own thread, which is also the window's. It can only tick
        // while the event loop is free, so the ticks measure that the read does not block it.
        connect(&beat, &QTimer::timeout, this, [&] { ++ticks; });
        beat.start(10);
        screen->openFile(b.file("year.csv", csv));
        QVERIFY(screen->isReading());
        QCOMPARE(child<QLabel>(screen, "readingText")->text(), QString("Reading year.csv\u2026"));
        QTRY_VERIFY(child<QLabel>(screen, "readingSlowText")->isVisible());
        // A loaded machine may turn the loop slowly; what matters is that it turns while the read still runs.
        QTRY_VERIFY2(ticks >= 5, "the event loop turned while the file was read");
        // Without this check the ticks might have been counted after the read had ended, and would
        // prove nothing.
        QVERIFY(screen->isReading());

        QElapsedTimer stopping;
        stopping.start();
        // Cancel takes effect on the screen within the click: the checks below do not wait for the
        // card to go or for the title to return.
        QTest::mouseClick(child<QPushButton>(screen, "cancelReadingButton"), Qt::LeftButton);
        QVERIFY(!screen->isReading());
        QVERIFY(!screen->findChild<QWidget *>("readingCard"));
        QCOMPARE(child<QLabel>(screen, "fileTitle")->text(), QString("Choose the statement file"));
        // The read runs in the global thread pool, so waiting for it there measures when the work
        // itself stopped and not just when the card went away. The time is taken before settling,
        // which would add to it.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        const qint64 stopped = stopping.elapsed();
        // Lets an answer that was already on its way arrive, so the empty result below shows that
        // late answers are ignored too.
        testsupport::settle(b.db());
        QVERIFY(!screen->result());
        QVERIFY(screen->errorMessage().isEmpty());
        QCOMPARE(b.count("SELECT COUNT(*) FROM bank_imports"), 0);
        QCOMPARE(b.count("SELECT COUNT(*) FROM bank_txns"), 0);

        // The same file read to the end gives every line; the abandoned read stopped at the reader's next look,
        // long before it would have ended.
        QElapsedTimer whole;
        whole.start();
        screen->openFile(b.file("year.csv", csv));
        QTRY_VERIFY_WITH_TIMEOUT(screen->result().has_value(), 60000);
        QCOMPARE(screen->result()->rows.size(), 200000);
        // The cancelled read must have ended in under a quarter of the time of the full one. For a
        // full read of 2000 ms, 499 ms passes and 500 ms does not. Comparing the two reads keeps
        // the check independent of the machine's speed.
        QVERIFY2(stopped * 4 < whole.elapsed(),
                 qPrintable(QString("stopped after %1 ms of a %2 ms read").arg(stopped).arg(whole.elapsed())));
    }

    void aPdfImportStoresNoLayout()
    {
        Books b;
        QByteArray content;
        const char *lines[] = {"Opening Balance 10,000.00",
                               "1 01/04/2024 01/04/2024 UPI/CR/ACME    5,000.00   15,000.00",
                               "2 02/04/2024 02/04/2024 NEFT/RENT/MAY  12,000.00    3,000.00"};
        // Each text is set at its own height, 760, 748 and 736, so the reader sees three separate
        // lines. The first is an opening balance and gives no row. The balances agree: 10,000 and
        // 5,000 in make 15,000, and 12,000 out leaves 3,000.
        double y = 760;
        for (const char *line : lines) {
            content += "BT /F1 9 Tf 1 0 0 1 40 " + QByteArray::number(y) + " Tm (" + QByteArray(line) + ") Tj ET\n";
            y -= 12;
        }
        int reconciled = 0;
        BankImportScreen::Actions actions;
        actions.openReconcile = [&](const Account &) { ++reconciled; };
        auto *screen = b.show(new BankImportScreen(b.owner, b.bank, actions));
        screen->openFile(b.file("april.pdf", importtest::makePdf({importtest::PdfStream{"", content}})));
        QTRY_VERIFY(screen->result().has_value());
        QCOMPARE(screen->result()->rows.size(), 2);
        QVERIFY(!screen->findChild<QWidget *>("columnsCard"));
        child<QPushButton>(screen, "importButton")->click();
        QTRY_COMPARE(reconciled, 1);
        // A PDF has no columns to remember, so both fields stay empty. There is then nothing that
        // a later file could pick up as a layout.
        QCOMPARE(b.count("SELECT COUNT(*) FROM bank_imports WHERE column_map = '' AND header_signature = ''"), 1);
    }

    void columnsCardRemapsAndImportZeroIsDisabled()
    {
        Books b;
        auto *screen = b.show(new BankImportScreen(b.owner, b.bank, {}));
        screen->openFile(b.file("a.csv", _csv({"01/04/2024,NEFT ACME,,1000.00,1000.00"})));
        QTRY_VERIFY(screen->result().has_value());
        // A copy is taken, as the remap below changes the layout the screen holds and the good one
        // is needed again.
        const BankColumnMap layout = *screen->columnLayout();
        // An empty argument keeps a value, while -1 takes a column away. With no amount column
        // left the layout is refused, and the preview goes with it. Remapping works on the file
        // already read, so no wait is needed.
        screen->remap(layout.copyWith({}, {}, {}, {}, -1, -1, -1));
        QCOMPARE(screen->errorMessage(), QString("Choose a date column and an amount column"));
        QVERIFY(!screen->findChild<QWidget *>("previewCard"));
        screen->remap(layout);
        QVERIFY(screen->errorMessage().isEmpty());

        // Lines that cannot be read: 0 rows, the skipped list, and the button disabled.
        QStringList bad;
        for (int i = 0; i < 11; ++i)
            bad << QString("not a date %1,X,5.00,,5.00").arg(i);
        screen->openFile(b.file("bad.csv", _csv(bad)));
        // The test accepts both answers to a file without one readable line: a result with no
        // rows, or an error. The button is checked only in the first case, where it exists with a
        // count of 0.
        QTRY_VERIFY(screen->result().has_value() || !screen->errorMessage().isEmpty());
        if (screen->result()) {
            auto *button = child<QPushButton>(screen, "importButton");
            QCOMPARE(button->text(), QString("Import 0 transaction(s)"));
            QVERIFY(!button->isEnabled());
        }
        QCOMPARE(BankImportScreen::skippedText({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
                 QString("11 row(s) could not be read and will be left out (file rows 2, 3, 4, 5, 6, 7, 8, 9\u2026). "
                         "Check the column settings if that number looks wrong."));
    }

    void twoSheetsAreCombinedAndALayoutIsReusedOnAnotherAccount()
    {
        Books b;
        Workbook book;
        for (const char *name : {"April", "May"}) {
            Sheet &sheet = book.addSheet(name);
            // Both sheets have the same headings, so one layout serves for both and their lines
            // are put together: two from each make the 4 rows below.
            sheet.add({t("Txn Date"), t("Particulars"), t("Debit"), t("Credit"), t("Balance")});
            sheet.add(
                {t(QString(name) == "April" ? "01/04/2024" : "01/05/2024"), t("NEFT ACME"), Cell(), n(100), n(100)});
            sheet.add({t(QString(name) == "April" ? "02/04/2024" : "02/05/2024"), t("TEA"), n(10), Cell(), n(90)});
        }
        int reconciled = 0;
        BankImportScreen::Actions actions;
        actions.openReconcile = [&](const Account &) { ++reconciled; };
        auto *screen = b.show(new BankImportScreen(b.owner, b.bank, actions));
        screen->openFile(b.file("two.xlsx", book.save()));
        QTRY_VERIFY(screen->result().has_value());
        QCOMPARE(screen->result()->rows.size(), 4);
        // A hand-made change (dates month first) is stored with the import and reused on the cash account.
        screen->remap(screen->columnLayout()->copyWith({}, {}, {}, {}, {}, {}, {}, {}, false));
        child<QPushButton>(screen, "importButton")->click();
        QTRY_COMPARE(reconciled, 1);
        auto *other = b.show(new BankImportScreen(b.owner, b.cash, {}));
        other->openFile(b.file("again.xlsx", book.save()));
        // The file is new to the cash account and nothing was changed by hand on this screen.
        // Month-first dates can therefore only come from the layout stored with the other
        // account's import.
        QTRY_VERIFY(other->columnLayout().has_value() && !other->columnLayout()->dayFirst);
    }

    void reconcileCardsAndBulkMessages()
    {
        QCOMPARE(BankReconcileScreen::amountText(12500), "+" + inr(12500));
        QCOMPARE(BankReconcileScreen::amountText(-800), QString("\u2212") + inr(800));
        // Zero is written with the minus sign, like money out. The sign is the typographic minus
        // and not a hyphen, so a comparison with "-" would fail.
        QCOMPARE(BankReconcileScreen::amountText(0), QString("\u2212") + inr(0));
        QCOMPARE(BankReconcileScreen::rulesMessage({4, 1}), QString("4 matched, 1 posted"));
        QCOMPARE(BankReconcileScreen::rulesMessage({0, 0}),
                 QString("No rule matched anything. Add rules from the toolbar."));
        // The first number is what was posted, the second what is still without a target. The
        // second part is dropped at 0, and when nothing was posted another sentence is used.
        QCOMPARE(BankReconcileScreen::postAllMessage({3, 2}), QString("3 posted, 2 still need a party or account"));
        QCOMPARE(BankReconcileScreen::postAllMessage({3, 0}), QString("3 posted"));
        QCOMPARE(BankReconcileScreen::postAllMessage({0, 5}),
                 QString("Nothing to post \u2014 none of the waiting lines has a party or account against it yet."));

        Books b;
        b.import({_row(1, 12500, ""), _row(2, -800, "RENT")});
        auto *screen = b.show(new BankReconcileScreen(b.cashier, b.bank, {}));
        QTRY_COMPARE(screen->rows().size(), size_t(2));
        // The ids are kept because the list changes as lines are posted, ignored and brought back;
        // a position in it would soon mean another line.
        const int64_t first = screen->rows()[0].txn.id;
        const int64_t second = screen->rows()[1].txn.id;
        auto *card = child<QWidget>(screen, "txnCard_" + QString::number(first));
        // A line without a narration still needs a title on its card, so a general one is shown.
        // The line has no party or account yet, so Post stays disabled.
        QCOMPARE(child<QLabel>(card, "txnNarration")->text(), QString("Bank transaction"));
        QCOMPARE(child<QPushButton>(card, "matchButton")->text(), QString("Choose party or account"));
        QVERIFY(!child<QPushButton>(card, "postButton")->isEnabled());

        child<QPushButton>(screen, "applyRulesButton")->click();
        QTRY_COMPARE(b.message(), QString("No rule matched anything. Add rules from the toolbar."));
        // The message can appear before the buttons are ready again. Clicking the next one too
        // early would be lost on a disabled button.
        QTRY_VERIFY(child<QPushButton>(screen, "applyRulesButton")->isEnabled());
        child<QPushButton>(screen, "postMatchedButton")->click();
        QTRY_COMPARE(
            b.message(),
            QString("Nothing to post \u2014 none of the waiting lines has a party or account against it yet."));

        // A target chosen elsewhere shows on the card at once; Post makes the voucher and the line moves on.
        b.temp.sync([&](sql::Executor &ex) { setBankTxnMatch(ex, b.db(), second, b.rent, std::nullopt); });
        // The card is looked up again on each try, because a change in the database may replace
        // the cards. A pointer kept from before could be dangling.
        QTRY_COMPARE(
            child<QPushButton>(child<QWidget>(screen, "txnCard_" + QString::number(second)), "matchButton")->text(),
            QString("Office Rent"));
        child<QPushButton>(child<QWidget>(screen, "txnCard_" + QString::number(second)), "postButton")->click();
        QTRY_COMPARE(screen->rows().size(), size_t(1));
        // Money out matched to an expense head becomes an expense voucher.
        QCOMPARE(b.count("SELECT COUNT(*) FROM vouchers WHERE type = 'expense'"), 1);

        // Posted: a cashier may not undo (it deletes a voucher).
        screen->setStatus("posted");
        // The waiting list also held one row, so the size alone could not tell the posted list
        // from the old one. The wait relies on setStatus marking the page as not loaded until the
        // new rows are in.
        QTRY_VERIFY(screen->isLoaded() && screen->rows().size() == 1);
        auto *posted = child<QWidget>(screen, "txnCard_" + QString::number(second));
        QCOMPARE(child<QLabel>(posted, "postedTo")->text(), QString("Posted to Office Rent"));
        QVERIFY(!child<QPushButton>(posted, "undoButton")->isEnabled());

        // The owner undoes it after confirming.
        auto *owners = b.show(new BankReconcileScreen(b.owner, b.bank, {}));
        owners->setStatus("posted");
        QTRY_VERIFY(owners->isLoaded() && owners->rows().size() == 1);
        child<QPushButton>(child<QWidget>(owners, "txnCard_" + QString::number(second)), "undoButton")->click();
        auto *dialog = _dialog(owners, "undoPostingDialog");
        QVERIFY(_dialogText(dialog).contains("The voucher created from this line is deleted and the line goes back to "
                                             "the to-do list."));
        child<QPushButton>(dialog, "confirmButton")->click();
        QTRY_COMPARE(owners->rows().size(), size_t(0));
        // Undoing removes the voucher as well as the match to it. The line itself is kept and
        // returns to the waiting list, which is why two rows are expected next.
        QCOMPARE(b.count("SELECT COUNT(*) FROM vouchers"), 0);

        // Ignore and bring back.
        owners->setStatus("pending");
        QTRY_VERIFY(owners->isLoaded() && owners->rows().size() == 2);
        child<QPushButton>(child<QWidget>(owners, "txnCard_" + QString::number(first)), "ignoreButton")->click();
        QTRY_COMPARE(owners->rows().size(), size_t(1));
        owners->setStatus("ignored");
        QTRY_VERIFY(owners->isLoaded() && owners->rows().size() == 1);
        QVERIFY(
            child<QWidget>(owners, "txnCard_" + QString::number(first))->findChild<QPushButton *>("bringBackButton"));
    }

    void matchSheetSearchesAndCreatesALedger()
    {
        Books b;
        // Together with Office Rent there are now three names containing "rent", each in a
        // different group, so the search has to keep three headings.
        b.temp.sync([&](sql::Executor &ex) {
            b.db().parties().insert(ex, PartiesChanges::insert("Rentwise Landlords"));
            b.db().accounts().insert(ex, AccountsChanges::insert("2901", "Rent Deposit Loan", "liability"));
        });
        BankMatchSheet sheet(b.owner, false, newLedger(b.owner), &b.window);
        // Unlike exec, open returns at once, so the test can go on and work the sheet.
        sheet.open();
        QTRY_VERIFY(sheet.isLoaded());
        // Typed in capitals to show that the search does not mind the case.
        QTest::keyClicks(sheet.searchField(), "RENT");
        const QStringList entries = sheet.visibleEntries();
        // Headings are listed with "# " in front. A group without a hit loses its heading too, so
        // exactly these three remain, with parties first.
        QCOMPARE(entries.filter("# "),
                 QStringList({"# CUSTOMERS & SUPPLIERS", "# EXPENSE HEADS", "# CAPITAL, LOANS & OTHER ACCOUNTS"}));
        for (const QString &entry : entries)
            QVERIFY2(entry.startsWith("# ") || entry.contains("rent", Qt::CaseInsensitive), qPrintable(entry));
        for (const char *name : {"Rentwise Landlords", "Office Rent", "Rent Deposit Loan"})
            QVERIFY(entries.contains(name));
        QVERIFY(entries.indexOf("Rentwise Landlords") < entries.indexOf("# EXPENSE HEADS"));
        sheet.searchField()->setText("zzzz");
        QVERIFY(sheet.visibleEntries().isEmpty());
        QVERIFY(child<QLabel>(&sheet, "nothingMatchesText")->isVisible());
        sheet.searchField()->setText("office");
        QListWidget *list = sheet.list();
        // Item 0 is the group's heading, so the first ledger is item 1. The click goes to the
        // viewport because that is the widget in which the list takes its mouse events.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QTRY_VERIFY(sheet.match().has_value());
        // The pair is party and account. Choosing a ledger leaves the party empty.
        QCOMPARE(*sheet.match(), (BankMatch{std::nullopt, b.rent}));

        // The flag says that the line is money in. Income heads then take the place offered to
        // expense heads before, and the search field asks who paid.
        BankMatchSheet income(b.owner, true, newLedger(b.owner), &b.window);
        income.open();
        QTRY_VERIFY(income.isLoaded());
        QVERIFY(income.visibleEntries().contains("# INCOME HEADS"));
        QVERIFY(income.visibleEntries().contains("Interest Received"));
        QCOMPARE(income.searchField()->placeholderText(), QString("Who paid, or which income head?"));
        child<QPushButton>(&income, "createLedgerButton")->click();
        QDialog *form = nullptr;
        QTRY_VERIFY((form = income.findChild<QDialog *>("newLedgerDialog")) != nullptr);
        auto *name = form->findChild<QLineEdit *>("nameField");
        QVERIFY(name);
        // The code is filled in by the form a little later. Pressing Return before that would try
        // to save a ledger without one.
        QTRY_VERIFY(!child<QLineEdit>(form, "codeField")->text().isEmpty());
        QTest::keyClicks(name, "Bank Interest Extra");
        QTest::keyClick(name, Qt::Key_Return);
        // The new ledger becomes the chosen match by itself; it does not have to be picked from
        // the list. The count below checks that it was stored under the typed name.
        QTRY_VERIFY(income.match().has_value());
        QVERIFY(income.match()->accountId.has_value());
        QCOMPARE(b.count("SELECT COUNT(*) FROM accounts WHERE id = ? AND name = 'Bank Interest Extra'",
                         {*income.match()->accountId}),
                 1);
    }

    void ruleFormChecksClearsAndSaves()
    {
        Books b;
        int closed = 0;
        auto *form = b.show(new BankRuleFormScreen(b.owner, std::nullopt, [&] { ++closed; }));
        QTRY_VERIFY(form->isLoaded());
        auto *pattern = child<QLineEdit>(form, "patternField");
        QCOMPARE(pattern->maxLength(), 120);
        // Blanks around the text do not count, so " a " is one character and too short, while " ab
        // " gets past this check and on to the missing target.
        QTest::keyClicks(pattern, " a ");
        child<QPushButton>(form, "saveRuleButton")->click();
        QCOMPARE(b.message(), QString("Enter at least two characters to match on"));
        pattern->setText(" ab ");
        child<QPushButton>(form, "saveRuleButton")->click();
        QCOMPARE(b.message(), QString("Choose a party or an account for this rule"));

        auto *party = child<QComboBox>(form, "partyBox");
        auto *account = child<QComboBox>(form, "accountBox");
        auto *direction = child<QComboBox>(form, "directionBox");
        // isVisibleTo asks whether the note itself is hidden, without regard to whether the form
        // is on the screen at the moment.
        QVERIFY(child<QLabel>(form, "accountNote")->isVisibleTo(form));
        QCOMPARE(child<QLabel>(form, "accountLabel")->text(), QString("Expense head or other account"));
        // Index 0 is the empty choice and -1 means not found, so a real entry has to be above 0.
        // With no direction for money in chosen, income heads are not offered.
        QVERIFY(account->findText("Office Rent") > 0);
        QVERIFY(account->findText("Interest Received") < 0);
        account->setCurrentIndex(account->findText("Office Rent"));
        QCOMPARE(form->accountId(), b.rent);
        // A rule has one target. Choosing a party clears the account, and further down choosing an
        // account clears the party.
        party->setCurrentIndex(party->findText("Acme Traders"));
        QCOMPARE(form->partyId(), b.acme);
        QVERIFY(!form->accountId());
        QCOMPARE(account->currentIndex(), 0);
        direction->setCurrentIndex(direction->findData("in"));
        // The account list is read again for the new direction, so its entries are waited for. The
        // chosen party fits both directions and has to survive this.
        QTRY_VERIFY(account->findText("Interest Received") > 0);
        QCOMPARE(form->partyId(), b.acme);
        QCOMPARE(child<QLabel>(form, "accountLabel")->text(), QString("Income head or other account"));
        QVERIFY(!child<QLabel>(form, "accountNote")->isVisibleTo(form));
        account->setCurrentIndex(account->findText("Interest Received"));
        QVERIFY(!form->partyId());
        direction->setCurrentIndex(direction->findData("out"));
        // Interest Received is an income head and no longer fits money out, so the choice is
        // dropped. Otherwise the form could save an account that its own list does not show.
        QTRY_VERIFY(!form->accountId());
        party->setCurrentIndex(party->findText("Acme Traders"));
        child<QPushButton>(form, "saveRuleButton")->click();
        QTRY_COMPARE(closed, 1);
        const auto rules = b.temp.sync([&](sql::Executor &ex) { return bankRules(ex, b.db()); });
        QCOMPARE(rules.size(), size_t(1));
        // Stored without the blanks that were typed around it. The form has no input for priority
        // in this test, so the 100 below is the default for a new rule.
        QCOMPARE(rules[0].pattern, QString("ab"));
        QCOMPARE(rules[0].direction, QString("out"));
        QCOMPARE(rules[0].partyId, std::optional<int64_t>(b.acme));
        QCOMPARE(rules[0].priority, int64_t(100));
        QVERIFY(rules[0].active);

        // Editing keeps the stored priority.
        b.temp.sync([&](sql::Executor &ex) { ex.execute("UPDATE bank_rules SET priority = 7"); });
        const BankRule stored = b.temp.sync([&](sql::Executor &ex) { return bankRules(ex, b.db()); })[0];
        auto *edit = b.show(new BankRuleFormScreen(b.owner, stored, [&] { ++closed; }));
        QTRY_VERIFY(edit->isLoaded());
        child<QCheckBox>(edit, "activeSwitch")->setChecked(false);
        child<QPushButton>(edit, "saveRuleButton")->click();
        QTRY_COMPARE(closed, 2);
        const BankRule saved = b.temp.sync([&](sql::Executor &ex) { return bankRules(ex, b.db()); })[0];
        QCOMPARE(saved.priority, int64_t(7));
        QVERIFY(!saved.active);
    }

    void rulesListShowsTargetsAndDeletes()
    {
        Books b;
        b.temp.sync([&](sql::Executor &ex) {
            BankRulesChanges r = BankRulesChanges::insert("ACME");
            r.partyId = b.acme;
            r.autoPost = true;
            upsertBankRule(ex, b.db(), r);
            BankRulesChanges off = BankRulesChanges::insert("rent");
            off.accountHeadId = b.rent;
            off.direction = QString("out");
            off.active = false;
            upsertBankRule(ex, b.db(), off);
        });
        // Records what the form was asked to open: an empty entry means a new rule, a filled one
        // the rule to edit.
        std::vector<std::optional<BankRule>> opened;
        BankRulesScreen::Actions actions;
        actions.openForm = [&](const std::optional<BankRule> &rule) { opened.push_back(rule); };
        auto *screen = b.show(new BankRulesScreen(b.owner, actions));
        QTRY_VERIFY(screen->isLoaded());
        const auto subtitles = screen->findChildren<QLabel *>("ruleSubtitle");
        QCOMPARE(subtitles.size(), 2);
        QCOMPARE(subtitles[0]->text(), QString("Acme Traders \u00B7 both directions \u00B7 posts automatically"));
        // Shown without "posts automatically", as this rule was stored without that setting. Being
        // switched off is not said in words but by striking out the pattern.
        QCOMPARE(subtitles[1]->text(), QString("Office Rent \u00B7 money out only"));
        QVERIFY(screen->findChildren<QLabel *>("rulePattern")[1]->font().strikeOut());
        child<QPushButton>(screen, "addRuleButton")->click();
        QCOMPARE(opened.size(), size_t(1));
        QVERIFY(!opened[0]);
        // The first button belongs to the ACME rule, in the same order as the subtitles above; the
        // dialog text confirms that the right rule is asked about.
        screen->findChildren<QToolButton *>("deleteRuleButton")[0]->click();
        auto *dialog = _dialog(screen, "deleteRuleDialog");
        QVERIFY(_dialogText(dialog).contains("Delete rule \"ACME\"?"));
        child<QPushButton>(dialog, "confirmButton")->click();
        QTRY_COMPARE(screen->findChildren<QLabel *>("ruleSubtitle").size(), 1);
    }
};

VARNELO_QTEST(BankScreensTest)

// The bank pages say a read that failed, with Retry, and show what they read once it works.
class BankPagesFailureTest : public QObject
{
    Q_OBJECT
private slots:
    void aFailedReadIsSaidWithRetry()
    {
        struct Case
        {
            // Used only to name the page when a check fails.
            const char *page;
            QString table;
            // The page is made by a function and not up front, because it must be built on the
            // case's own books, and only after the table has been hidden.
            std::function<Page *(Books &)> open;
        };
        const std::vector<Case> cases{
            {"bank", "bank_txns", [](Books &b) -> Page * { return new BankScreen(b.owner, {}); }},
            {"rules", "bank_rules", [](Books &b) -> Page * { return new BankRulesScreen(b.owner, {}); }},
            {"rule form", "parties", [](Books &b) -> Page * { return new BankRuleFormScreen(b.owner, std::nullopt); }},
            {"statements", "bank_imports",
             [](Books &b) -> Page * { return new BankStatementsScreen(b.owner, b.bank); }},
            {"reconcile", "bank_txns", [](Books &b) -> Page * { return new BankReconcileScreen(b.owner, b.bank, {}); }},
        };
        for (const Case &c : cases) {
            // Each case gets its own database, so a renamed table cannot disturb the next one.
            Books b;
            b.import({_row(1, 500, "NEFT ACME")});
            // The rename comes before the page is opened, so its very first read fails. The table
            // keeps its rows under the other name, and the data is still there for Retry.
            b.renameTable(c.table, "hidden");
            Page *page = b.show(c.open(b));
            QTRY_COMPARE(page->state(), Page::State::error);
            QVERIFY2(page->stateText().startsWith("Could not load: "), c.page);
            auto *retry = child<QPushButton>(page, "retryButton");
            QVERIFY2(retry->isVisible(), c.page);
            // The table must be back before the click, or the second read would fail like the
            // first.
            b.renameTable("hidden", c.table);
            retry->click();
            QTRY_COMPARE(page->state(), Page::State::content);
        }
    }
};

// Both test classes use Q_OBJECT inside a .cpp file, so the .moc file has to be included, and it
// must come after both of them.
VARNELO_QTEST(BankPagesFailureTest)
#include "bank_screens_test.moc"
