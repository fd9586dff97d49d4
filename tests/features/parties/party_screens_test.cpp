#include "core/export/xlsx_writer.h"
#include "core/format/format.h"
#include "core/format/typed_number.h"
#include "core/theme/app_theme.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/app_database.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/tables/parties_table.h"
#include "data/tables/vouchers_table.h"
#include "features/common/export_button.h"
#include "features/common/message_bar.h"
#include "features/common/send_sheet.h"
#include "features/parties/party_detail_screen.h"
#include "features/parties/party_dues_screen.h"
#include "features/parties/party_form_screen.h"
#include "features/parties/party_ledger_screen.h"
#include "features/parties/party_list_screen.h"
#include "features/parties/party_rows.h"
#include "services/export/export_service.h"
#include "services/share/party_messages_worker.h"
#include "support/await_future.h"
#include "support/child_widget.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_share_sheet.h"
#include "support/recording_url_launcher.h"
#include "support/screenshots.h"
#include "support/settle.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <string>

namespace {

using testsupport::child;

// Looks a label up by its object name, so renaming a label in a screen breaks the tests that read
// it through here.
QString text(const QObject *parent, const QString &name)
{
    return child<QLabel>(parent, name)->text();
}

// The time of day is fixed at 10:00, so vouchers given different days are ordered by the day
// alone.
QDateTime at(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(10, 0));
}

// The company's data for one test. Amounts are signed from the company's side: a positive opening
// means the party owes the company, a negative one that the company owes the party.
struct Books
{
    testsupport::TempDatabase temp;
    // Built from the database above, so the two must stay in this order: members are constructed
    // from the top down and destroyed from the bottom up.
    testsupport::TestCompanyContext context{temp.db()};

    Books()
    {
        // Done before any party is added, because party() posts an opening entry and the ledger
        // tests read it back from the accounts.
        temp.sync([&](sql::Executor &ex) { ensureAccountingReady(ex, temp.db()); });
    }
    AppDatabase &db() { return temp.db(); }
    void setting(const QString &key, const QString &value) { testsupport::awaitFuture(saveSetting(db(), key, value)); }
    // The phone and GSTIN are optional so that a test can tell a missing value from an empty text;
    // the party list shows the two differently. The type is left at its default, even for a party
    // used as a supplier.
    int64_t party(const QString &name, double opening = 0, std::optional<QString> phone = {},
                  std::optional<QString> gstin = {})
    {
        return temp.sync([&](sql::Executor &ex) {
            PartiesChanges c = PartiesChanges::insert(name);
            c.openingBalance = opening;
            c.phone = std::move(phone);
            c.gstin = std::move(gstin);
            const int64_t id = db().parties().insert(ex, c);
            // The insert writes the party's row alone; its journal entry comes from this call,
            // made with the id just given out.
            postPartyOpening(ex, db(), id);
            return id;
        });
    }
    Party row(int64_t id)
    {
        // The result is dereferenced unchecked, so the id must be that of a stored party.
        return *temp.sync([&](sql::Executor &ex) { return partyById(ex, db(), id); });
    }
    std::vector<Party> parties()
    {
        return temp.sync([&](sql::Executor &ex) { return allParties(ex, db()); });
    }
    // Written through the same database object, as a form would; the ledger is not needed here.
    int64_t voucher(int64_t partyId, const char *type, double total, double paid = 0, const char *status = "active",
                    const QDateTime &date = at(2025, 5, 1), int64_t number = 1)
    {
        // The type and status are captured by reference, which is sound because the wait keeps
        // this call, and so its arguments, alive until the insert has run.
        return testsupport::awaitFuture(db().run([&, partyId, total, paid, date, number](sql::Executor &ex) {
            VouchersChanges c = VouchersChanges::insert(QString::fromLatin1(type), number, date, total);
            c.partyId = std::optional<int64_t>(partyId);
            // What is paid on the bill itself lowers what stays due: a sale of 1,200 with 200 paid
            // adds 1,000 to the party's balance.
            c.amountPaid = paid;
            c.status = QString::fromLatin1(status);
            return db().vouchers().insert(ex, c);
        }));
    }
};

// A window with a message bar, as the company window holds the screens.
struct Host
{
    QWidget window;
    // Takes the window as its parent, so the window must be declared first; it also deletes the
    // bar.
    MessageBar *bar = new MessageBar(&window);
    Host() { window.resize(900, 800); }
    template <class S> S *show(S *screen)
    {
        // The window becomes the owner, which is why the tests create screens with new and do not
        // delete them. A host can be given several screens one after the other; the earlier ones
        // stay alive until the host goes.
        screen->setParent(&window);
        screen->resize(900, 760);
        window.show();
        // Changing the parent hides a widget, and showing a window does not bring back a child
        // hidden that way, so the screen needs its own call.
        screen->show();
        return screen;
    }
};

QFuture<QString> reminderTextFor(Books &b, int64_t partyId)
{
    // The settings are passed in by hand, so the message has a business name and a UPI id although
    // the books hold neither.
    return reminderText(b.db(), {{"business_name", "Sharma Traders"}, {"upi_id", "sharma@upi"}}, partyId);
}

} // namespace

// Qt Test runs each private slot as one test. No fields are kept between them, so a test can be
// run alone or moved without changing the others.
class PartyScreensTest : public QObject
{
    Q_OBJECT

private slots:
    // Covers which of two sources decides the party's state: the first two digits of the GSTIN
    // when they name a state, and otherwise the company's own setting.
    void formStateFollowsTheGstin()
    {
        Books b;
        b.setting("state_code", "27");
        {
            // A new party starts in the company's state; a typed GSTIN of another state moves it there.
            PartyFormScreen form(b.context, {});
            // The company's state is read in the background, so it has to be waited for. The
            // checks below rely on it being there already, since they expect 27 to survive a
            // prefix that names no state.
            QTRY_COMPARE(form.stateCode(), std::optional<QString>("27"));
            auto *gstin = child<QLineEdit>(&form, "gstinField");
            QTest::keyClicks(gstin, "99abcde");
            QCOMPARE(form.stateCode(), std::optional<QString>("27")); // 99 names no state
            gstin->clear();
            QTest::keyClicks(gstin, "2a");
            // Both of the first two characters must be digits before they are taken as a state.
            QCOMPARE(form.stateCode(), std::optional<QString>("27")); // a digit and a letter
            gstin->clear();
            QTest::keyClicks(gstin, "29abcde1234f1zw");
            // Typed in lower case and turned into capitals by the field. The first two digits, 29,
            // now replace the company's 27.
            QCOMPARE(gstin->text(), QString("29ABCDE1234F1ZW"));
            QCOMPARE(form.stateCode(), std::optional<QString>("29"));
        }
        {
            // A preset GSTIN (a supplier's bill) sets the state by the same rule, and the company's state
            // does not replace it.
            PartyFormInputs inputs;
            inputs.presetName = "Gujarat Mills";
            inputs.presetType = "supplier";
            inputs.presetGstin = "24AAACG1234K1ZZ";
            PartyFormScreen form(b.context, inputs);
            // Compared without waiting: the preset GSTIN must have set the state by the time the
            // constructor returns, before the company's setting can arrive.
            QCOMPARE(form.stateCode(), std::optional<QString>("24"));
            QCOMPARE(form.type(), QString("supplier"));
            QCOMPARE(child<QLineEdit>(&form, "nameField")->text(), QString("Gujarat Mills"));
            // Lets the read of the company's state finish, then delivers its result to the form.
            // Without both steps the next check could pass simply because the answer had not come
            // yet.
            testsupport::drainWorker(b.db());
            QCoreApplication::processEvents();
            QCOMPARE(form.stateCode(), std::optional<QString>("24"));
        }
        {
            PartyFormInputs inputs;
            inputs.presetGstin = "99AAACG1234K1ZI";
            PartyFormScreen form(b.context, inputs);
            // 99 names no state, so a preset like this leaves the place open and the company's 27
            // fills it once read.
            QTRY_COMPARE(form.stateCode(), std::optional<QString>("27"));
        }
    }

    // Goes from refused input to one stored party on the same form, so it also shows that earlier
    // errors do not stop a later correct save.
    void formRefusesAndSavesOnce()
    {
        Books b;
        Host host;
        bool closed = false;
        auto *form = host.show(new PartyFormScreen(b.context, {}, [&] { closed = true; }));
        QList<qint64> saved;
        connect(form, &PartyFormScreen::saved, form, [&](qint64 id) { saved.append(id); });
        auto *save = child<QPushButton>(form, "saveButton");

        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(text(form, "nameFieldError"), QString("Name is required"));
        // The outer spaces and small letters are deliberate: the party is stored as "Meena
        // Traders".
        QTest::keyClicks(child<QLineEdit>(form, "nameField"), "  meena traders ");
        // Ten characters, so it fails on its length before the check character matters.
        QTest::keyClicks(child<QLineEdit>(form, "gstinField"), "27ABCDE123");
        QTest::keyClicks(child<QLineEdit>(form, "openingField"), "fifteen");
        // Both errors must appear after this one click, so the form checks the remaining fields
        // instead of stopping at the first bad one.
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(text(form, "gstinFieldError"), QString("GSTIN must be 15 characters"));
        QCOMPARE(text(form, "openingFieldError"), QString(typedtext::kAmountMessage));
        // A write that had been queued by mistake would land during this wait, so the empty table
        // below proves that nothing was sent.
        testsupport::drainWorker(b.db());
        QVERIFY(b.parties().empty());
        // Fifteen characters whose check character does not match (the right last one is W).
        child<QLineEdit>(form, "gstinField")->clear();
        QTest::keyClicks(child<QLineEdit>(form, "gstinField"), "29abcde1234f1z9");
        QCOMPARE(child<QLineEdit>(form, "gstinField")->text(), QString("29ABCDE1234F1Z9"));
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(text(form, "gstinFieldError"), QString("GSTIN is not valid: check it for a mistyped character"));
        // The refused field gets the focus, so the user can correct it straight away.
        QCOMPARE(form->focusWidget(), child<QLineEdit>(form, "gstinField"));
        testsupport::drainWorker(b.db());
        QVERIFY(b.parties().empty());

        child<QLineEdit>(form, "gstinField")->clear();
        // The grouping comma is accepted and the minus sign kept: the text becomes -1500.0, an
        // amount the company owes.
        child<QLineEdit>(form, "openingField")->setText("-1,500");
        child<QPushButton>(form, "type_supplier")->click();
        // Two clicks before the first save has come back store one party.
        QTest::mouseClick(save, Qt::LeftButton);
        // Checked right after the click, with no events processed in between: the button must be
        // disabled at once, because that is what makes the second click do nothing.
        QVERIFY(!save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        // The callback runs once the save has come back, so the stored rows are read after this
        // point.
        QTRY_VERIFY(closed);
        QCOMPARE(saved.size(), 1);
        const auto parties = b.parties();
        QCOMPARE(parties.size(), size_t(1));
        QCOMPARE(parties[0].id, saved[0]);
        QCOMPARE(parties[0].name, QString("Meena Traders"));
        QCOMPARE(parties[0].type, QString("supplier"));
        // A cleared GSTIN and a phone that was not typed are stored as null, not as empty texts.
        QVERIFY(!parties[0].gstin);
        QVERIFY(!parties[0].phone);
        QCOMPARE(parties[0].openingBalance, -1500.0);
        // The opening stands on the creditors account as 1,500 Cr.
        const double credit = std::get<double>(b.temp.sync([&](sql::Executor &ex) {
            // Credits less debits, so the company's debt comes out positive. The 0.0 default keeps
            // the value a double when no line matches, and a missing entry then shows as 0 against
            // 1500.
            return ex.scalar("SELECT COALESCE(SUM(jl.credit - jl.debit), 0.0) FROM journal_lines jl JOIN accounts a "
                             "ON a.id = jl.account_id WHERE a.system_key = 'creditors' AND jl.party_id = ?",
                             {parties[0].id});
        }));
        QCOMPARE(credit, 1500.0);
    }

    // Opens the form with nothing but an id, so the form has to read the party itself before it
    // can be filled in or saved.
    void formEditsAPartyOpenedById()
    {
        Books b;
        const int64_t id = b.party("Ravi", 250, QString("98765 43210"));
        bool closed = false;
        PartyFormInputs inputs;
        inputs.partyId = id;
        PartyFormScreen form(b.context, inputs, [&] { closed = true; });
        QTRY_VERIFY(form.isReady());
        // The stored 250 comes back with two decimals and is saved again unchanged, as the check
        // after the save confirms.
        QCOMPARE(child<QLineEdit>(&form, "openingField")->text(), QString("250.00"));
        QCOMPARE(child<QLineEdit>(&form, "phoneField")->text(), QString("98765 43210"));
        // A phone of nothing but spaces counts as removed and is stored as null.
        child<QLineEdit>(&form, "phoneField")->setText("  ");
        form.save();
        QTRY_VERIFY(closed);
        const Party saved = b.row(id);
        QVERIFY(!saved.phone);
        QCOMPARE(saved.openingBalance, 250.0);
        // Still one row: the save changed the party instead of adding a second one.
        QCOMPARE(b.parties().size(), size_t(1));
    }

    void listShowsBalancesAndFollowsNewVouchers()
    {
        Books b;
        const int64_t ravi = b.party("Ravi", 0, QString("98765 43210"));
        b.party("Supplier Co", -250);
        b.party("Empty Phone", 0, QString(""));
        std::vector<int64_t> opened;
        PartyListScreen::Actions actions;
        actions.openParty = [&](const Party &p) { opened.push_back(p.id); };
        PartyListScreen screen(b.context, actions);
        QTRY_VERIFY(screen.isLoaded());
        auto *model = screen.model();
        QCOMPARE(model->rowCount(), 3);
        const auto row = [&](int i, int role) { return model->index(i).data(role); };
        // Rows are ordered by name, not by when they were added: Ravi was stored first but comes
        // second.
        QCOMPARE(row(0, Qt::DisplayRole).toString(), QString("Empty Phone"));
        // An empty phone gives an empty subtitle, while a null one, as in the third row, gives the
        // party's type.
        QCOMPARE(row(0, PartyRowsModel::subtitleRole).toString(), QString());
        QCOMPARE(row(1, PartyRowsModel::subtitleRole).toString(), QString("98765 43210"));
        QCOMPARE(row(2, PartyRowsModel::subtitleRole).toString(), QString("customer"));
        // The amount is shown without its sign, so the tone alone tells that these 250 are owed by
        // the company. A balance of zero has the good tone.
        QCOMPARE(row(2, PartyRowsModel::amountRole).toString(), QString("₹250.00"));
        QCOMPARE(row(2, PartyRowsModel::toneRole).toInt(), int(PartyRowView::Tone::bad));
        QCOMPARE(row(1, PartyRowsModel::amountRole).toString(), QString("₹0.00"));
        QCOMPARE(row(1, PartyRowsModel::toneRole).toInt(), int(PartyRowView::Tone::good));

        // 1,200 less the 200 paid leaves 1,000. The open list has to pick this up by itself, as
        // nothing here asks it to reload.
        b.voucher(ravi, "sale", 1200, 200);
        QTRY_COMPARE(model->index(1).data(PartyRowsModel::amountRole).toString(), QString("₹1,000.00"));

        // Capitals on purpose: the search ignores case and finds "Ravi".
        QTest::keyClicks(screen.searchField(), "RAV");
        QTRY_COMPARE(model->rowCount(), 1);
        screen.list()->setCurrentIndex(model->index(0));
        QTest::keyClick(screen.list(), Qt::Key_Return);
        QCOMPARE(opened, std::vector<int64_t>{ravi});
        QTest::keyClicks(screen.searchField(), "zzz");
        // The screen is not shown in this test, so its label cannot count as visible and it is the
        // row count that ends the wait.
        QTRY_VERIFY(child<QLabel>(&screen, "emptyText")->isVisible() || model->rowCount() == 0);
        QCOMPARE(text(&screen, "emptyText"), QString("No parties yet"));
    }

    void detailSaysAFailedReadWithRetry()
    {
        Books b;
        testsupport::RecordingUrlLauncher launcher;
        testsupport::RecordingShareSheet share;
        const int64_t ravi = b.party("Ravi", 500);
        b.voucher(ravi, "sale", 1000);
        // Moving a table out of the way makes a read of it fail without harming its rows, so the
        // same data is there for the retry.
        const auto rename = [&](const char *from, const char *to) {
            b.temp.sync([&](sql::Executor &ex) { ex.execute(std::string("ALTER TABLE ") + from + " RENAME TO " + to); });
        };
        // The vouchers are hidden before the screen is built. The party is still readable, so the
        // screen opens and it is its own read that fails.
        rename("vouchers", "hidden");
        Host host;
        auto *screen = host.show(new PartyDetailScreen(b.context, b.row(ravi), launcher, share, {}));
        QTRY_COMPARE(screen->state(), Page::State::error);
        QVERIFY(screen->stateText().startsWith("Could not load: "));
        auto *retry = child<QPushButton>(screen, "retryButton");
        QVERIFY(retry->isVisible());
        // The table must be back before the click, or the new read would fail like the first one.
        rename("hidden", "vouchers");
        retry->click();
        QTRY_COMPARE(screen->state(), Page::State::content);
        QTRY_VERIFY(screen->isLoaded());
        // One row for the sale; the opening balance of 500 is not a row of the statement.
        QCOMPARE(screen->statementModel()->rowCount(), 1);
    }

    // The party list and the two lists of dues say a read that failed, with Retry, and show their rows once it
    // works.
    void listsSayAFailedReadWithRetry()
    {
        // Declared outside the loop because the dues screens are handed these two and are created
        // afresh for each case.
        testsupport::RecordingUrlLauncher launcher;
        testsupport::RecordingShareSheet share;
        // The three screens share the Page base, which carries the state and its text, so one loop
        // can test them all. Each function returns a new page, and the host then owns it.
        const struct
        {
            const char *name;
            std::function<Page *(Books &)> open;
        } cases[] = {
            {"parties", [](Books &b) -> Page * { return new PartyListScreen(b.context, {}); }},
            {"payables", [&](Books &b) -> Page * { return new PayablesScreen(b.context, launcher, share, {}); }},
            {"receivables", [&](Books &b) -> Page * { return new RemindersScreen(b.context, launcher, share, {}); }},
        };
        for (const auto &c : cases) {
            Books b;
            b.party("Ravi", 500);
            b.party("Mill", -700);
            const auto rename = [&](const char *from, const char *to) {
                b.temp.sync(
                    [&](sql::Executor &ex) { ex.execute(std::string("ALTER TABLE ") + from + " RENAME TO " + to); });
            };
            // Hidden after the parties are stored and before the page opens, so the page's first
            // read is the one that fails.
            rename("parties", "hidden");
            Host host;
            Page *page = host.show(c.open(b));
            QTRY_COMPARE(page->state(), Page::State::error);
            QVERIFY2(page->stateText().startsWith("Could not load: "), c.name);
            auto *retry = child<QPushButton>(page, "retryButton");
            QVERIFY2(retry->isVisible(), c.name);
            rename("hidden", "parties");
            retry->click();
            QTRY_COMPARE(page->state(), Page::State::content);
            // The party list shows both parties, 1 + 1 = 2. Each list of dues shows one: Ravi's
            // 500 is to be received and Mill's 700 is to be paid. The model is found by its type,
            // as Page itself is all the loop knows.
            QCOMPARE(page->findChild<PartyRowsModel *>()->rowCount(), 1 + int(c.name == std::string("parties")));
        }
    }

    // Follows one party from balance to statement to sent reminder, then uses a party the company
    // owes for the cases with no reminder and no phone number.
    void detailSidesStatementAndReminder()
    {
        Books b;
        b.setting("business_name", "Sharma Traders");
        b.context.fakeClock.set(at(2025, 6, 1));
        testsupport::RecordingUrlLauncher launcher;
        testsupport::RecordingShareSheet share;
        const int64_t owes = b.party("Ravi", 0, QString("98765 43210"), QString("27ABCDE1234F1Z0"));
        const int64_t owed = b.party("Mill", -1200);
        const int64_t settled = b.party("Zero");
        b.voucher(owes, "sale", 1000, 0, "active", at(2025, 5, 1), 7);
        b.voucher(owes, "sale", 5000, 0, "cancelled", at(2025, 5, 2), 8);
        b.voucher(owes, "quotation", 300, 0, "active", at(2025, 5, 3), 1);
        // Ravi's balance is 1,000 - 400 = 600: the cancelled sale of 5,000 and the quotation of
        // 300 do not count.
        b.voucher(owes, "payment_in", 400, 0, "active", at(2025, 5, 4), 5);

        const struct
        {
            int64_t id;
            const char *side;
            const char *amount;
            // The amount label has no minus sign; this property marks that the company is the one
            // who owes. Zero counts as receivable and not negative.
            bool negative;
        } cases[] = {{owes, "You will receive", "₹600.00", false},
                     {owed, "You will pay", "₹1,200.00", true},
                     {settled, "You will receive", "₹0.00", false}};
        for (const auto &c : cases) {
            PartyDetailScreen screen(b.context, b.row(c.id), launcher, share, {});
            QTRY_VERIFY(screen.isLoaded());
            QCOMPARE(text(&screen, "balanceSide"), QString(c.side));
            QCOMPARE(text(&screen, "balanceAmount"), QString::fromUtf8(c.amount));
            QCOMPARE(child<QLabel>(&screen, "balanceAmount")->property("negative").toBool(), c.negative);
        }

        Host host;
        std::vector<QString> screens;
        PartyDetailScreen::Actions actions;
        actions.openRoute = [&](const Route &route) { screens.push_back(routeId(route)); };
        auto *screen = host.show(new PartyDetailScreen(b.context, b.row(owes), launcher, share, actions));
        QTRY_VERIFY(screen->isLoaded());
        QCOMPARE(text(screen, "contactLine"), QString("98765 43210 · GSTIN 27ABCDE1234F1Z0"));
        auto *model = screen->statementModel();
        // Newest first; the cancelled sale is listed, the quotation is not.
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(0).data().toString(), QString("Payment In #5"));
        QCOMPARE(model->index(1).data().toString(), QString("INV-8"));
        QCOMPARE(model->index(1).data(PartyRowsModel::amountRole).toString(), QString("₹5,000.00"));
        QCOMPARE(model->index(2).data(PartyRowsModel::subtitleRole).toString(), QString("01 May 2025"));
        screen->statementList()->setCurrentIndex(model->index(0));
        QTest::keyClick(screen->statementList(), Qt::Key_Return); // a receipt: nothing
        // The third row is the sale INV-7. Since the receipt above opened nothing, exactly one
        // route is recorded.
        screen->statementList()->setCurrentIndex(model->index(2));
        QTest::keyClick(screen->statementList(), Qt::Key_Return);
        QCOMPARE(screens, std::vector<QString>{"invoice_preview"});

        // A new sale written meanwhile shows without reopening.
        b.voucher(owes, "sale", 50, 0, "active", at(2025, 5, 20), 9);
        QTRY_COMPARE(model->rowCount(), 4);
        // 600 and the new sale of 50 make 650.
        QTRY_COMPARE(text(screen, "balanceAmount"), QString("₹650.00"));

        // The screen creates the sheet and hands it over through this signal. Its text is read
        // from the database, so the test waits until the sheet is there and prepared.
        SendSheet *sheet = nullptr;
        connect(screen, &PartyDetailScreen::sheetOpened, screen, [&](SendSheet *s) { sheet = s; });
        child<QPushButton>(screen, "remindButton")->click();
        QTRY_VERIFY(sheet && sheet->isPrepared());
        QCOMPARE(text(sheet, "sendSheetRecipient"), QString("To 98765 43210"));
        // The two bills add up to 1,050 while 650 is pending: the receipt of 400 lowers the
        // balance but is not set against a bill. The cancelled INV-8 is not listed.
        const QString message = sheet->text();
        QVERIFY2(message.startsWith("Dear Ravi,\n\nThis is a gentle reminder from *Sharma Traders*.\n\n*Amount pending: "
                                    "₹650.00*\n\nPending bills:\n01 May 2025 · INV-7 · ₹1,000.00\n20 May 2025 · INV-9 · "
                                    "₹50.00\n"),
                 qPrintable(message));
        QVERIFY(message.endsWith("\nPlease ignore this message if you have already paid.\n\n- Sharma Traders"));
        // What is sent must be the text as edited, not the message that was prepared.
        child<QPlainTextEdit>(sheet, "messageField")->setPlainText("Hi\nTotal");
        sheet->send();
        QCOMPARE(launcher.urls.size(), 1);
        // The space is dropped from the saved number and the country code 91 put in front; the
        // line break in the text is encoded as %0A.
        QCOMPARE(launcher.urls[0].toString(QUrl::FullyEncoded), QString("https://wa.me/919876543210?text=Hi%0ATotal"));
        QCOMPARE(child<QPushButton>(sheet, "sendButton")->text(), QString("Send Again"));
        sheet->close();

        // Nothing pending: the sentence instead of the sheet.
        auto *none = host.show(new PartyDetailScreen(b.context, b.row(owed), launcher, share, {}));
        QTRY_VERIFY(none->isLoaded());
        // Cleared so that the first screen's sheet cannot be taken for one opened by this screen;
        // it must still be null after the sentence has appeared.
        sheet = nullptr;
        connect(none, &PartyDetailScreen::sheetOpened, none, [&](SendSheet *s) { sheet = s; });
        child<QPushButton>(none, "remindButton")->click();
        QTRY_COMPARE(host.bar->text(), QString("Mill has nothing pending"));
        QVERIFY(!sheet);

        // The statement goes through the same sheet; without a link opener WhatsApp is not there.
        launcher.opens = false;
        child<QPushButton>(none, "sendLedgerButton")->click();
        QTRY_VERIFY(sheet && sheet->isPrepared());
        QCOMPARE(text(sheet, "sendSheetRecipient"),
                 QString("No number saved — you will pick the contact in WhatsApp"));
        // The company owes Mill 1,200, and the message words it from the party's side, as an
        // advance in their favour.
        QVERIFY(sheet->text().contains("*Advance in your favour: ₹1,200.00*"));
        sheet->send();
        // The link could not be opened, so the text goes to the share sheet and the message bar
        // says why.
        QCOMPARE(share.texts.size(), 1);
        QCOMPARE(host.bar->text(), QString("WhatsApp not found — choose another app to send it"));
    }

    void ledgerSidesAndOpening()
    {
        Books b;
        const int64_t receive = b.party("Receive", 1500);
        const int64_t pay = b.party("Pay", -1500);
        const int64_t nil = b.party("Nil");
        b.setting("opening_balance_date", "2025-04-01");
        // The openings were posted before the date was set, so they are posted again to take it
        // over. This replaces the earlier entries: the ledgers below still close at 1,500, not
        // 3,000. The party without an opening has nothing to post.
        b.temp.sync([&](sql::Executor &ex) {
            for (int64_t id : {receive, pay})
                postPartyOpening(ex, b.db(), id);
        });
        // Lies in the financial year that starts on 1 April 2025, so the opening entries fall
        // inside the period the ledger shows at first.
        const QDate today(2025, 5, 15);
        b.context.fakeClock.set(QDateTime(today, QTime(9, 5)));
        // The running balance after the opening entry carries its side, as the printed ledger does.
        const struct
        {
            int64_t id;
            const char *side;
            const char *running;
        } cases[] = {{receive, "You will receive", "₹1,500.00 Dr"}, {pay, "You will pay", "₹1,500.00 Cr"},
                     {nil, "Nil", nullptr}};
        // The first row is the balance brought into the period, 0.00 because the opening entry is
        // dated within it. The second row is that entry, and its running balance becomes 1,500
        // with Dr or Cr.
        for (const auto &c : cases) {
            PartyLedgerScreen screen(b.context, c.id, "Name", {});
            QTRY_VERIFY(screen.isLoaded());
            QCOMPARE(text(&screen, "closingSide"), QString(c.side));
            QCOMPARE(text(&screen, "closingBalance"), c.id == nil ? inr(0) : inr(1500));
            if (c.running) {
                QCOMPARE(screen.model()->index(0).data(LedgerRowsModel::amountRole).toString(), QString("₹0.00"));
                QCOMPARE(screen.model()->index(1).data(LedgerRowsModel::balanceRole).toString(), QString(c.running));
            }
        }
        std::vector<int64_t> forms;
        PartyLedgerScreen::Actions actions;
        actions.openPartyForm = [&](int64_t id) { forms.push_back(id); };
        PartyLedgerScreen screen(b.context, receive, "Receive", actions);
        QTRY_VERIFY(screen.isLoaded());
        auto *model = screen.model();
        QCOMPARE(model->rowCount(), 2); // the opening item and the opening entry dated in the period
        QCOMPARE(model->index(0).data(LedgerRowsModel::subtitleRole).toString(),
                 QString("Set on this party — click to view or change"));
        QCOMPARE(model->index(1).data(LedgerRowsModel::subtitleRole).toString(), QString("01 Apr 2025 · Opening"));
        QVERIFY(!model->index(1).data(LedgerRowsModel::openableRole).toBool());
        // Return on the first row opens the party's form, where the opening is set. The entry
        // itself cannot be opened, so the id is recorded once although Return is pressed on both
        // rows.
        screen.list()->setCurrentIndex(model->index(0));
        QTest::keyClick(screen.list(), Qt::Key_Return);
        screen.list()->setCurrentIndex(model->index(1));
        QTest::keyClick(screen.list(), Qt::Key_Return);
        QCOMPARE(forms, std::vector<int64_t>{receive});

        // The entry before the period: the empty text with the opening, and no list.
        screen.setPeriod(financialYearStarting(2026));
        QTRY_VERIFY(screen.isLoaded());
        QCOMPARE(text(&screen, "emptyText"), QString("No entries in this period.\nOpening balance ₹1,500.00."));
        QCOMPARE(text(&screen, "closingSide"), QString("You will receive"));

        // The workbook export: named after the party, read afresh for the period shown.
        QTemporaryDir root;
        testsupport::FakeClock clock(QDateTime(today, QTime(9, 5)));
        testsupport::RecordingShareSheet share;
        PartyLedgerScreen::Actions exporting;
        // The folder, clock and share sheet are declared before this, so they outlive the service
        // and the screens which use it.
        exporting.exports = ExportButton::Setup{.service = ExportService(root.path(), clock, share)};
        PartyLedgerScreen exported(b.context, receive, "A/B Traders", exporting);
        QTRY_VERIFY(exported.isLoaded());
        auto *button = exported.findChild<ExportButton *>("exportButton");
        QVERIFY(button);
        QCOMPARE(button->fileTitle(), QString("A/B Traders-Ledger"));
        const auto workbook = testsupport::awaitFuture(exported.buildWorkbook());
        // A slash is not allowed in a worksheet's name, so it becomes a space there, while the
        // heading in the second row keeps the name as given.
        QCOMPARE(workbook->sheet(0).name(), QString("A B Traders"));
        QCOMPARE(workbook->sheet(0).rows()[1][0].text(), QString("Ledger — A/B Traders"));

        // Two parties whose names make one file name: each ledger's file carries its party's number.
        const int64_t slash = b.party("A/B Traders", 0);
        const int64_t plain = b.party("AB Traders", 0);
        PartyLedgerScreen first(b.context, slash, "A/B Traders", exporting);
        PartyLedgerScreen second(b.context, plain, "AB Traders", exporting);
        QTRY_COMPARE(first.findChild<ExportButton *>("exportButton")->fileTitle(),
                     QString("A/B Traders Party-%1-Ledger").arg(slash));
        QTRY_COMPARE(second.findChild<ExportButton *>("exportButton")->fileTitle(),
                     QString("AB Traders Party-%1-Ledger").arg(plain));
    }

    // Which list a party is on follows from the sign of its balance: Mill is counted as a supplier
    // here although its type was left at the default.
    void duesListsSearchCountAndRemind()
    {
        Books b;
        testsupport::RecordingUrlLauncher launcher;
        testsupport::RecordingShareSheet share;
        const int64_t ravi = b.party("Ravi", 0, QString("98765 43210"));
        const int64_t anil = b.party("Anil", 0, QString("91234 56789"));
        // Less than one paisa, so it is not worth asking for: the list below has two customers,
        // not three.
        b.party("Tiny", 0.005);
        const int64_t supplier = b.party("Mill", -700);
        b.voucher(ravi, "sale", 1000);
        b.voucher(anil, "sale", 300);

        Host host;
        auto *collect = host.show(new RemindersScreen(b.context, launcher, share, {}));
        QTRY_VERIFY(collect->isLoaded());
        QCOMPARE(collect->model()->rowCount(), 2);
        QCOMPARE(collect->cardCount(), QString("2 customers"));
        QCOMPARE(collect->cardTotal(), QString("₹1,300.00"));
        QCOMPARE(collect->model()->index(0).data(PartyRowsModel::noteRole).toString(), QString("Remind"));

        // The spaces around the search are dropped, and 6789 is found in Anil's phone number.
        // Compared without waiting, since the filter works on rows already loaded; the count and
        // total follow the rows left.
        QTest::keyClicks(collect->searchField(), "  6789 ");
        QCOMPARE(collect->model()->rowCount(), 1);
        QCOMPARE(collect->cardCount(), QString("1 customer"));
        QCOMPARE(collect->cardTotal(), QString("₹300.00"));
        collect->searchField()->setText("nobody");
        QCOMPARE(text(collect, "noMatchText"), QString("No customer matches \"nobody\""));
        // Spaces alone count as no search: both rows return and there is nothing to clear.
        collect->searchField()->setText("   ");
        QCOMPARE(collect->model()->rowCount(), 2);
        QVERIFY(!child<QAction>(collect, "clearSearch")->isVisible());

        // A cancelled sale leaves the list at once.
        b.temp.sync([&](sql::Executor &ex) { return ex.execute("UPDATE vouchers SET status = 'cancelled' WHERE party_id = ?", {anil}); });
        b.voucher(ravi, "payment_in", 100); // written through the database object: the watch re-runs
        // Ravi's 1,000 less the 100 received; Anil's cancelled 300 is gone from the total.
        QTRY_COMPARE(collect->cardTotal(), QString("₹900.00"));

        SendSheet *sheet = nullptr;
        connect(collect, &PartyDuesScreen::sheetOpened, collect, [&](SendSheet *s) { sheet = s; });
        // In the list of customers activating a row prepares a reminder; in the list of suppliers
        // further down it opens the party.
        collect->activateRow(0);
        QTRY_VERIFY(sheet && sheet->isPrepared());
        QCOMPARE(sheet->windowTitle(), QString("Remind Ravi"));
        QVERIFY(sheet->text().contains("*Amount pending: ₹900.00*"));
        sheet->close();

        std::vector<int64_t> opened;
        PartyDuesScreen::Actions actions;
        actions.openParty = [&](const Party &p) { opened.push_back(p.id); };
        auto *pay = host.show(new PayablesScreen(b.context, launcher, share, actions));
        QTRY_VERIFY(pay->isLoaded());
        QCOMPARE(pay->cardCount(), QString("1 supplier"));
        QCOMPARE(pay->model()->index(0).data(PartyRowsModel::subtitleRole).toString(), QString("No phone number saved"));
        pay->activateRow(0);
        QTRY_COMPARE(opened, std::vector<int64_t>{supplier});
    }

    // Screenshots for looking at the screens: set VARNELO_SCREENSHOT_DIR to a folder to have them written.
    void screenshots()
    {
        const QString dir = testsupport::screenshotDir();
        if (dir.isEmpty())
            QSKIP("VARNELO_SCREENSHOT_DIR is not set");
        Books b;
        b.setting("state_code", "27");
        b.context.fakeClock.set(at(2025, 6, 1));
        testsupport::RecordingUrlLauncher launcher;
        testsupport::RecordingShareSheet share;
        const int64_t ravi = b.party("Ravi Kumar & Sons", 0, QString("98765 43210"), QString("27ABCDE1234F1Z0"));
        b.party("Meena Textiles", -12500.5, QString("022 2345 6789"));
        b.party("Walk-in Customer", 0);
        b.party("Anand Stores", 4200, std::nullopt);
        // 118,000 - 18,000 - 25,000 leaves 75,000 due in the pictures; the cancelled sale adds a
        // row to the statement but nothing to the balance.
        b.voucher(ravi, "sale", 118000, 18000, "active", at(2025, 5, 1), 104);
        b.voucher(ravi, "payment_in", 25000, 0, "active", at(2025, 5, 10), 12);
        b.voucher(ravi, "sale", 5900, 0, "cancelled", at(2025, 5, 12), 105);
        testsupport::ScreenshotLooks looks;
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            looks.use(brightness);
            const QString look = testsupport::ScreenshotLooks::name(brightness);
            // Resizes and shows the widget, then lets outstanding work settle before the picture
            // is taken, as late rows would otherwise be missing. Name, look and width make up the
            // file name, so pictures of one run do not replace each other.
            const auto save = [&](QWidget &w, const QString &name, int width) {
                w.resize(width, 700);
                w.show();
                QVERIFY(QTest::qWaitForWindowExposed(&w));
                testsupport::settle(b.db());
                QVERIFY(testsupport::saveScreenshot(&w, name + "_" + look + "_" + QString::number(width) + ".png"));
            };
            for (int width : {1366, 800}) {
                PartyListScreen list(b.context, {.close = [] {}});
                QTRY_VERIFY(list.isLoaded());
                save(list, "party_list", width);
                PartyFormScreen form(b.context, {}, [] {});
                save(form, "party_form", width);
                PartyDetailScreen detail(b.context, b.row(ravi), launcher, share, {.close = [] {}});
                QTRY_VERIFY(detail.isLoaded());
                save(detail, "party_detail", width);
                PartyLedgerScreen ledger(b.context, ravi, "Ravi Kumar & Sons", {.close = [] {}});
                QTRY_VERIFY(ledger.isLoaded());
                save(ledger, "party_ledger", width);
                RemindersScreen collect(b.context, launcher, share, {.close = [] {}});
                QTRY_VERIFY(collect.isLoaded());
                save(collect, "reminders", width);
                PayablesScreen pay(b.context, launcher, share, {.close = [] {}});
                QTRY_VERIFY(pay.isLoaded());
                save(pay, "payables", width);
            }
            // The sheet is given the text as a future and has to be waited for until it is
            // prepared. It is pictured at one narrow width, outside the loop over the screen
            // widths.
            SendSheet sheet({"Payment reminder", QString("98765 43210"), reminderTextFor(b, ravi), {}});
            QTRY_VERIFY(sheet.isPrepared());
            save(sheet, "send_sheet", 480);
        }
    }
};

// The class with its Q_OBJECT macro is declared in a source file, so the moc file named after it
// has to be included at the end, once the class is complete.
VARNELO_QTEST(PartyScreensTest)
#include "party_screens_test.moc"
