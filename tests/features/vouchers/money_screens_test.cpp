// The payment form, the expense form and the day book, driven by their widgets' object names in a company
// window with an owner signed in.
#include "app/company_scope.h"
#include "app/navigator.h"
#include "core/format/typed_number.h"
#include "core/theme/app_theme.h"
#include "data/database/accounting/accounting_queries_worker.h"
#include "data/database/parties/party_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/database/store/settings_queries_worker.h"
#include "data/database/vouchers/money_voucher_queries_worker.h"
#include "data/database/vouchers/voucher_queries_worker.h"
#include "data/tables/audit_logs_table.h"
#include "data/tables/parties_table.h"
#include "data/tables/users_table.h"
#include "data/tables/vouchers_table.h"
#include "features/common/message_bar.h"
#include "features/common/pickers.h"
#include "features/vouchers/expense_form_screen.h"
#include "features/vouchers/payment_form_screen.h"
#include "features/vouchers/transactions_screen.h"
#include "services/auth/current_user.h"
#include "services/company/company_manager.h"
#include "support/company_window.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_launcher.h"
#include "support/screenshots.h"
#include "support/seed_rows.h"
#include "support/settle.h"
#include "support/temp_database.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// One company in a window with its navigator and message bar, an owner signed in, the default chart and two
// parties.
struct Window : testsupport::CompanyWindow
{
    // The clock is fixed at 09:05 on 14 February 2026, and the expected results lean on that day:
    // the "Last 3 months" period reaches back to 1 December 2025 because the current month is
    // February. Moving this date means working out those expectations again.
    Window() : CompanyWindow({.now = QDateTime(QDate(2026, 2, 14), QTime(9, 5)), .storedUser = true, .size = QSize(1000, 800)})
    {
        // Seeding waits until the scope has loaded its settings, so that the first load is over
        // before the block below writes new ones.
        testsupport::waitUntil([this] { return scope->settingsLoaded(); });
        // The whole seed runs as one synchronous database call, so a test body starts with the
        // accounts, parties and ids in place.
        db().runSync([&](sql::Executor &ex) {
            // The chart of accounts has to exist first: the three account lookups below read it,
            // and std::get throws if a lookup does not give back an integer.
            ensureAccountingReady(ex, db());
            for (const char *tip : {"tip_seen_expense_expense", "tip_seen_expense_income"})
                saveSetting(ex, db(), tip, "1");
            // The customer gets no opening balance here, which is why the payment form later shows
            // ₹0.00 for it. The supplier below is the party that starts with a balance.
            customerId = testsupport::insertParty(ex, db(), "Asha Traders", "customer");
            PartiesChanges mill = PartiesChanges::insert("Mill Supplies");
            mill.type = QString("supplier");
            // A negative balance is money the company owes. This -1500 is what the payment form
            // shows as "₹1,500.00 to pay", and a payment of 1,500 brings it to exactly 0.
            mill.openingBalance = -1500.0;
            supplierId = db().parties().insert(ex, mill);
            // The opening is posted separately because inserting the party row is a step of its
            // own. The supplier's balance checks rest on this posting.
            postPartyOpening(ex, db(), supplierId);
            cashId = std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = 'cash'"));
            capitalId = std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE system_key = 'capital'"));
            rentId = std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE name = 'Rent'"));
        });
    }
    // The body of a derived destructor runs before the base class and its members are torn down,
    // so the screens close while the scope and database they use are still alive.
    ~Window() { navigator->closeAll(); }

    // Looks in the screen on top of the navigator and nowhere else, so a widget of a covered
    // screen is not found. The result is null when the name is absent or the widget has another
    // type. Callers mostly dereference it directly, so they first wait for the screen with
    // QTRY_VERIFY where it may not be there yet.
    template <class W = QWidget> W *find(const QString &name) const
    {
        QWidget *top = navigator->top();
        if (!top)
            return nullptr;
        // findChild searches descendants and leaves out the widget it is called on, so the top
        // screen has to be compared by name separately.
        if (auto *self = qobject_cast<W *>(top); self && top->objectName() == name)
            return self; // the page is the screen itself
        return top->findChild<W *>(name);
    }
    // Changes the signed-in user for this session and leaves the stored user row as it is. A test
    // can switch to cashier and back while a screen stays open, which shows that the screen checks
    // the role at the moment of the action.
    void setRole(const char *role)
    {
        user.role = role;
        scope->currentUser().set(user);
    }
    // The entry with this label of the picker sheet that opens, chosen by a click once the sheet shows.
    // It waits for the sheet itself: the QTRY macros evaluate their expression once more at the end, when
    // the chosen sheet has already closed.
    static bool choose(const QString &label)
    {
        // Both pointers are filled in by the polling lambda and used after it. They hold good for
        // the click because nothing runs the event loop between the successful poll and the click.
        QListWidget *list = nullptr;
        QListWidgetItem *item = nullptr;
        const bool found = QTest::qWaitFor([&] {
            // The picker sheet is a top-level window of its own and not a child of the screen, so
            // find() cannot reach it and the application's window list is searched instead.
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *sheet = qobject_cast<PickerSheet *>(w);
                if (!sheet || !sheet->isVisible())
                    continue;
                // An exact match keeps a label from picking a longer entry that merely contains
                // it. If the visible sheet does not have the entry yet, this poll gives false and
                // the next one looks again, until qWaitFor runs out of time.
                const auto items = sheet->list()->findItems(label, Qt::MatchExactly);
                if (items.isEmpty())
                    return false;
                list = sheet->list();
                item = items.first();
                return true;
            }
            return false;
        });
        if (!found)
            return false;
        // An item view takes its mouse events on the viewport, and visualItemRect gives viewport
        // coordinates, so the click has to go there and not to the list widget itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        return true;
    }
    // Types as a user would. Selecting the old text first makes the keystrokes replace it, and key
    // events raise textEdited, which setText would not. Calling it twice on one field therefore
    // leaves the second text alone, not both joined.
    static void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // The result of the lookup is dereferenced unchecked, so the id must belong to a stored
    // voucher.
    Voucher voucher(int64_t id) { return *db().runSync([&](sql::Executor &ex) { return voucherById(ex, db(), id); }); }
    // Runs one query synchronously and returns its single integer. The query must yield an
    // integer, as COUNT does: std::get throws on another kind of value.
    int64_t scalar(const char *sqlText, sql::SqlArgs args = {})
    {
        return db().runSync([&](sql::Executor &ex) { return std::get<int64_t>(ex.scalar(sqlText, args)); });
    }
    // MAX(id) is NULL when no voucher of the type exists, and scalar() cannot turn that into an
    // integer. Call this after something has shown that the save is finished, such as the message
    // bar text or the closed screen.
    int64_t lastId(const char *type)
    {
        return scalar("SELECT MAX(id) FROM vouchers WHERE type = ?", {QString(type)});
    }

    int64_t customerId = 0, supplierId = 0, cashId = 0, capitalId = 0, rentId = 0;
};

} // namespace

// Tests of the payment form for money in and money out. A new voucher is opened by route where the
// real dialogs will do; the form is built by hand where a test has to answer the dialogs itself or
// edit a stored voucher.
class PaymentFormScreenTest : public QObject
{
    Q_OBJECT
private slots:
    // Walks a new receipt from an empty form to the stored row. A party is picked and then a
    // ledger account, so the saved voucher shows which of the two the form kept.
    void partyThenAccountSavesTheAccountWithTheOpeningTime()
    {
        Window w;
        w.navigator->open(route::PaymentForm{"payment_in"});
        QTRY_VERIFY(w.find<PaymentFormScreen>("paymentFormScreen"));
        QCOMPARE(w.find<QLabel>("titleLabel")->text(), QString("Payment In"));
        QCOMPARE(w.find<QPushButton>("saveButton")->text(), QString("Record Payment In"));
        // The account list is filled after the screen appears, hence the wait. The preselected
        // cash account is the one expected later in paymentAccountId, since the test does not
        // touch this field.
        QTRY_COMPARE(w.find<QComboBox>("moneyAccountField")->currentText(), QString("Cash in Hand"));
        QVERIFY(w.find<QLineEdit>("amountField")->hasFocus());

        // Saving the untouched form must answer with a message and write nothing. The receipt
        // saved further down still gets number 1.
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.bar->text(), QString("Select a party or a ledger account, and enter an amount"));

        QTest::mouseClick(w.find<QPushButton>("partyButton"), Qt::LeftButton);
        QVERIFY(Window::choose("Asha Traders"));
        QTRY_VERIFY(w.find<QLabel>("balanceLine")->isVisible());
        // The customer has no postings yet. A balance of exactly zero is worded as "to collect"
        // and takes the success role, so zero falls on the collecting side and not on the paying
        // side.
        QCOMPARE(w.find<QLabel>("balanceLine")->text(), QString::fromUtf8("Balance: ₹0.00 to collect"));
        QCOMPARE(w.find<QLabel>("balanceLine")->property("role").toString(), QString("success"));

        // Party and ledger account exclude each other. Picking the account sets the party button
        // back to its prompt and hides the balance line, which belongs to the party.
        QTest::mouseClick(w.find<QPushButton>("accountButton"), Qt::LeftButton);
        QVERIFY(Window::choose("Capital Account"));
        QTRY_COMPARE(w.find<QPushButton>("accountButton")->text(), QString("Capital Account"));
        QCOMPARE(w.find<QPushButton>("partyButton")->text(), QString("Select party"));
        QVERIFY(!w.find<QLabel>("balanceLine")->isVisible());

        Window::type(w.find<QLineEdit>("amountField"), "1000");
        // Return in the amount field saves just as the button does. The typed 1000 comes back
        // grouped as ₹1,000.00 in the message.
        QTest::keyClick(w.find<QLineEdit>("amountField"), Qt::Key_Return);
        QTRY_COMPARE(w.bar->text(), QString::fromUtf8("Receipt #1 saved — ₹1,000.00"));
        // Depth 0 means the form has closed itself after the save, so find() would give null from
        // here on. The remaining checks read the database.
        QTRY_COMPARE(w.navigator->depth(), 0);
        const Voucher v = w.voucher(w.lastId("payment_in"));
        // The party chosen first must not be left on the row: the voucher has the capital account
        // on one side and cash on the other.
        QCOMPARE(v.partyId, std::nullopt);
        QCOMPARE(v.accountId, std::optional<int64_t>(w.capitalId));
        QCOMPARE(v.paymentAccountId, std::optional<int64_t>(w.cashId));
        QCOMPARE(v.date, w.clock.now()); // left at its default: the time of opening
        QCOMPARE(v.createdBy, std::optional<int64_t>(w.user.id));
    }

    // Covers a company with no active cash or bank account, and on the way a picked date, a
    // refused amount and the effect of a payment on the supplier's balance.
    void withoutMoneyAccountsTheDropdownHidesAndCashIsPosted()
    {
        Window w;
        // Both accounts have to be switched off before the form is built. The money account field
        // is then hidden, and the voucher is saved without a payment account.
        w.db().runSync([&](sql::Executor &ex) { ex.execute("UPDATE accounts SET active = 0 WHERE system_key IN ('cash', 'bank')"); });
        MoneyFormDialogs dialogs;
        dialogs.pickDate = [](QWidget *, const QDate &) { return std::optional<QDate>(QDate(2026, 2, 10)); };
        // Built by hand so that the date dialog can be replaced by the stub above; the route takes
        // no dialogs. The nullopt stands where an edit passes the voucher's id, so this is a new
        // voucher. The callback is what the form calls to close, and here it empties the
        // navigator.
        auto *form = new PaymentFormScreen(*w.scope, "payment_out", std::nullopt, [&] { w.navigator->closeAll(); }, dialogs);
        w.navigator->push(form);
        QCOMPARE(form->findChild<QLabel *>("titleLabel")->text(), QString("Payment Out"));
        QTest::mouseClick(form->findChild<QPushButton *>("partyButton"), Qt::LeftButton);
        QVERIFY(Window::choose("Mill Supplies"));
        // Comes from the opening of -1500 posted in the Window constructor: the sign turns into
        // the words "to pay" and the error role, and the figure is shown without a minus.
        QTRY_COMPARE(form->findChild<QLabel *>("balanceLine")->text(), QString::fromUtf8("Balance: ₹1,500.00 to pay"));
        QCOMPARE(form->findChild<QLabel *>("balanceLine")->property("role").toString(), QString("error"));
        QVERIFY(!form->findChild<QWidget *>("moneyAccountField")->isVisible());
        QTest::mouseClick(form->findChild<QPushButton *>("dateButton"), Qt::LeftButton);
        // An exponent is refused under the field and nothing is written; the grouped amount then saves.
        Window::type(form->findChild<QLineEdit *>("amountField"), "1.5e3");
        QTest::mouseClick(form->findChild<QPushButton *>("saveButton"), Qt::LeftButton);
        QCOMPARE(form->findChild<QLabel *>("amountFieldError")->text(), QString(typedtext::kAmountMessage));
        // After the refusal the cursor is back in the amount field, so the user can correct it at
        // once.
        QCOMPARE(form->focusWidget(), form->findChild<QLineEdit *>("amountField"));
        QCOMPARE(w.scalar("SELECT COUNT(*) FROM vouchers"), 0);
        Window::type(form->findChild<QLineEdit *>("amountField"), "1,500");
        // isVisibleTo asks whether the label would show if the form did, so the check is about the
        // label being hidden and not about the state of the window. Typing a new amount is enough
        // to clear the error, before Save is pressed again.
        QVERIFY(!form->findChild<QLabel *>("amountFieldError")->isVisibleTo(form));
        QTest::mouseClick(form->findChild<QPushButton *>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.bar->text(), QString::fromUtf8("Payment #1 saved — ₹1,500.00"));
        const Voucher v = w.voucher(w.lastId("payment_out"));
        // The row stores no payment account, yet the journal query below finds a credit of 1500 on
        // cash. Posting falls back to the cash account even though that account is inactive.
        QCOMPARE(v.paymentAccountId, std::nullopt);
        QCOMPARE(v.date, QDate(2026, 2, 10).startOfDay()); // a picked day is its midnight
        QCOMPARE(w.scalar("SELECT COUNT(*) FROM journal_lines l JOIN journal_entries e ON e.id = l.entry_id "
                          "WHERE e.voucher_id = ? AND l.account_id = ? AND l.credit = 1500",
                          {v.id, w.cashId}),
                 1);
        // The opening of -1500 plus the payment of 1500 leaves 0, so the voucher was posted
        // against the supplier as well as against cash.
        QCOMPARE(w.db().runSync([&](sql::Executor &ex) { return partyBalance(ex, w.db(), w.supplierId); }), 0.0);
    }

    // Edits a stored receipt without changing its value. The order of the checks matters: first
    // the role, then the reason, then the write.
    void editSameAmountAsksAReasonAndWritesNoAudit()
    {
        Window w;
        VouchersChanges row = VouchersChanges::insert("payment_in", 0, QDateTime(QDate(2026, 2, 1), QTime(11, 0)), 1000.0);
        row.partyId = std::optional<int64_t>(w.customerId);
        row.paymentAccountId = std::optional<int64_t>(w.cashId);
        const SavedMoneyVoucher saved = w.db().runSync([&](sql::Executor &ex) { return saveMoneyVoucher(ex, w.db(), row); });

        int asked = 0;
        std::optional<QString> answer = QString("Typo check");
        MoneyFormDialogs dialogs;
        // Stands in for the reason dialog and counts how often it is asked. A prompt with another
        // title gets no reason back, so the test also holds the form to the right question.
        dialogs.reason = [&](QWidget *, const ReasonPrompt &p) {
            ++asked;
            return p.title == "Reason for this edit" ? answer : std::nullopt;
        };
        bool closed = false;
        // The close callback just sets a flag and leaves the form on the navigator, so the form
        // pointer stays usable after the save. The screen goes when the Window is destroyed.
        auto *form = new PaymentFormScreen(*w.scope, "payment_in", saved.id, [&] { closed = true; }, dialogs);
        w.navigator->push(form);
        QCOMPARE(form->findChild<QLabel *>("titleLabel")->text(), QString("Edit Payment In"));
        QTRY_VERIFY(form->isReady());
        QCOMPARE(form->findChild<QLineEdit *>("amountField")->text(), QString("1,000.00"));
        QCOMPARE(form->findChild<QPushButton *>("partyButton")->text(), QString("Asha Traders"));
        // The balance counts the voucher being edited: the customer started at 0 and paid in
        // 1,000, so the company now owes 1,000.
        QCOMPARE(form->findChild<QLabel *>("balanceLine")->text(), QString::fromUtf8("Balance: ₹1,000.00 to pay"));

        // The role changes while the form is already open. The save must be refused before the
        // reason is asked, which is why the counter is still 0 afterwards.
        w.setRole("cashier");
        QTest::mouseClick(form->findChild<QPushButton *>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.bar->text(), QString("Only the owner can edit a saved transaction"));
        QCOMPARE(asked, 0);
        w.setRole("owner");

        // The field held "1,000.00" and now holds "1000": another text with the same value.
        // Whether the amount has changed must be judged by number and not by text.
        Window::type(form->findChild<QLineEdit *>("amountField"), "1000");
        // Taking the journal entry away makes posting visible. If the save skipped it because
        // nothing had changed, the count of 1 expected below would be 0.
        w.db().runSync([&](sql::Executor &ex) { ex.execute("DELETE FROM journal_entries WHERE voucher_id = ?", {saved.id}); });
        QTest::mouseClick(form->findChild<QPushButton *>("saveButton"), Qt::LeftButton);
        QTRY_VERIFY(closed);
        QCOMPARE(asked, 1);
        QCOMPARE(w.bar->text(), QString("Changes saved"));
        // A reason was asked for and given, but with equal amounts no audit row is written for it.
        QCOMPARE(w.scalar("SELECT COUNT(*) FROM audit_logs WHERE voucher_id = ?", {saved.id}), 0);
        QCOMPARE(w.scalar("SELECT COUNT(*) FROM journal_entries WHERE voucher_id = ?", {saved.id}), 1); // re-posted
        // The window's clock stands at 14 February, so finding 1 February here proves that an edit
        // keeps the voucher's own date and time.
        QCOMPARE(w.voucher(saved.id).date, QDateTime(QDate(2026, 2, 1), QTime(11, 0)));
    }

    // A write that fails (here a trigger refusing every new voucher) says so and leaves Save usable; nothing
    // is stored. Both money forms.
    void aFailedSaveSaysSoAndSaveWorksAgain()
    {
        // Each form gets a fresh Window and so a fresh database. The trigger and the entries of
        // the first pass cannot reach the second.
        for (const char *form : {"payment_form", "expense_form"}) {
            Window w;
            w.db().runSync([&](sql::Executor &ex) {
                // A temporary trigger belongs to the connection that creates it, so it acts on the
                // form's save because that runs on the same connection. RAISE(ABORT) makes the
                // insert fail as a real write error would and undoes the statement.
                ex.execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.vouchers "
                           "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
            });
            const bool payment = std::string(form) == "payment_form";
            w.navigator->open(payment ? Route(route::PaymentForm{"payment_out"}) : Route(route::ExpenseForm{"expense"}));
            if (payment) {
                QTest::mouseClick(w.find<QPushButton>("partyButton"), Qt::LeftButton);
                QVERIFY(Window::choose("Mill Supplies"));
                QTRY_COMPARE(w.find<QPushButton>("partyButton")->text(), QString("Mill Supplies"));
            } else {
                // The heads must be loaded before one is set: setCurrentText on a combo box that
                // is not editable does nothing when no entry has that text.
                QTRY_VERIFY(w.find<ExpenseFormScreen>("expenseFormScreen")->isReady());
                w.find<QComboBox>("headField")->setCurrentText("Rent");
            }
            Window::type(w.find<QLineEdit>("amountField"), "250");
            auto *save = w.find<QPushButton>("saveButton");
            // The caption is read before the click so it can be compared once the save has failed.
            // A form that kept a "busy" caption would be caught by that.
            const QString label = save->text();
            QTest::mouseClick(save, Qt::LeftButton);
            QTRY_VERIFY2(w.bar->text().startsWith("Could not save: "), qPrintable(w.bar->text()));
            // The message and the button's return to use may come at different moments, so the
            // button is waited for as well.
            QTRY_VERIFY(save->isEnabled());
            QCOMPARE(save->text(), label);
            QCOMPARE(w.navigator->depth(), 1); // still open with its entries
            QCOMPARE(w.find<QLineEdit>("amountField")->text(), QString("250"));
            QCOMPARE(w.scalar("SELECT COUNT(*) FROM vouchers"), 0);
        }
    }
};

// Tests of the form shared by expenses and income: its GST split, its credit switch and the
// reloading of a stored voucher.
class ExpenseFormScreenTest : public QObject
{
    Q_OBJECT
private slots:
    // Takes one expense through both refusals to a paid save, checking the split card and the
    // credit switch on the way.
    void splitCardRefusalsAndAPaidSave()
    {
        Window w;
        w.navigator->open(route::ExpenseForm{"expense"});
        QTRY_VERIFY(w.find<ExpenseFormScreen>("expenseFormScreen"));
        auto *form = w.find<ExpenseFormScreen>("expenseFormScreen");
        QTRY_VERIFY(form->isReady());
        QCOMPARE(w.find<QLabel>("titleLabel")->text(), QString("Record Expense"));
        QCOMPARE(w.find<QPushButton>("saveButton")->text(), QString::fromUtf8("Save — ₹0.00"));
        QVERIFY(!w.find<QWidget>("splitCard")->isVisible());
        QVERIFY(!w.find<QCheckBox>("inclusiveSwitch")->isEnabled()); // "None" locks it
        // No head is preselected. An index of -1 makes the user choose one, and the refusal below
        // depends on it.
        QCOMPARE(w.find<QComboBox>("headField")->currentIndex(), -1);
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.bar->text(), QString("Enter an amount and pick a head"));

        Window::type(w.find<QLineEdit>("amountField"), "100");
        // With the amount taken as including GST, 100 at 28% gives 100 / 1.28 = 78.125 and a tax
        // of 21.875. Each is rounded up by itself, to 78.13 and 21.88, which add up to 100.01. The
        // total stays the typed 100.00 and is not summed from the parts.
        w.find<QComboBox>("gstRateField")->setCurrentText("28%");
        QVERIFY(w.find<QWidget>("splitCard")->isVisible());
        QCOMPARE(w.find<QLabel>("taxableValue")->text(), QString::fromUtf8("₹78.13"));
        QCOMPARE(w.find<QLabel>("gstValue")->text(), QString::fromUtf8("₹21.88"));
        QCOMPARE(w.find<QLabel>("totalValue")->text(), QString::fromUtf8("₹100.00"));
        w.find<QComboBox>("headField")->setCurrentText("Rent");

        // On credit no money moves yet, so the money account is hidden and a supplier becomes
        // compulsory, which the star on the button shows.
        w.find<QCheckBox>("creditSwitch")->setChecked(true);
        QCOMPARE(w.find<QPushButton>("partyButton")->text(), QString("Select supplier *"));
        QVERIFY(!w.find<QWidget>("moneyAccountField")->isVisible());
        // Amount and head are filled in by now, so the missing supplier is the one thing left to
        // refuse.
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.bar->text(), QString("Select who it is owed to/by"));
        QTest::mouseClick(w.find<QPushButton>("partyButton"), Qt::LeftButton);
        QVERIFY(Window::choose("Mill Supplies"));
        QTRY_COMPARE(w.find<QPushButton>("partyButton")->text(), QString("Mill Supplies"));

        // Turned off again: the party stays on screen, the voucher is paid from cash.
        w.find<QCheckBox>("creditSwitch")->setChecked(false);
        // Switching on once more shows that the party was kept and did not have to be picked
        // again. The line after the check turns credit off for the save.
        w.find<QCheckBox>("creditSwitch")->setChecked(true);
        QCOMPARE(w.find<QPushButton>("partyButton")->text(), QString("Mill Supplies"));
        w.find<QCheckBox>("creditSwitch")->setChecked(false);
        QTest::mouseClick(w.find<QPushButton>("saveButton"), Qt::LeftButton);
        QTRY_COMPARE(w.navigator->depth(), 0);
        const Voucher v = w.voucher(w.lastId("expense"));
        QCOMPARE(v.number, 1);
        // The party is still held by the form, but a paid expense is stored without it. The switch
        // decides what is written, not the earlier choice.
        QCOMPARE(v.partyId, std::nullopt);
        QCOMPARE(v.paymentAccountId, std::optional<int64_t>(w.cashId));
        QCOMPARE(v.accountId, std::optional<int64_t>(w.rentId));
        // The stored figures are the same rounded ones the split card showed. With credit off, the
        // amount paid equals the total.
        QCOMPARE(v.subtotal, 78.13);
        QCOMPARE(v.taxAmount, 21.88);
        QCOMPARE(v.total, 100.0);
        QCOMPARE(v.amountPaid, 100.0);
    }

    // Opening a stored voucher and saving it untouched must give back the same figures. The rate,
    // the inclusive switch and the credit switch all have to be worked out from the row.
    void reloadedVoucherShowsItsRateAndReSavesTheSameFigures()
    {
        Window w;
        VouchersChanges row = VouchersChanges::insert("income", 0, QDateTime(QDate(2026, 2, 1), QTime(11, 0)), 118.0);
        // The row gives amounts and no rate. The 18% the form shows has to come from 18 / 100, tax
        // over subtotal.
        row.subtotal = 100.0;
        row.taxAmount = 18.0;
        row.accountId = std::optional<int64_t>(w.scalar("SELECT id FROM accounts WHERE name = 'Other Income'"));
        // A party and no payment account: the form reads this as a voucher on credit and turns the
        // credit switch on.
        row.partyId = std::optional<int64_t>(w.customerId);
        const SavedMoneyVoucher saved = w.db().runSync([&](sql::Executor &ex) { return saveMoneyVoucher(ex, w.db(), row); });
        MoneyFormDialogs dialogs;
        dialogs.reason = [](QWidget *, const ReasonPrompt &) { return std::optional<QString>("Checked"); };
        bool closed = false;
        auto *form = new ExpenseFormScreen(*w.scope, *w.navigator, "income", saved.id, [&] { closed = true; }, dialogs);
        w.navigator->push(form);
        QCOMPARE(form->findChild<QLabel *>("titleLabel")->text(), QString("Edit Income"));
        QTRY_VERIFY(form->isReady());
        QCOMPARE(form->findChild<QComboBox *>("gstRateField")->currentText(), QString("18%"));
        // The field shows the total with tax, not the subtotal, and the inclusive switch is on to
        // match. Splitting again gives 118 / 1.18 = 100 and a tax of 18, so a save changes
        // nothing.
        QCOMPARE(form->findChild<QLineEdit *>("amountField")->text(), QString("118.00"));
        QVERIFY(form->findChild<QCheckBox *>("inclusiveSwitch")->isChecked());
        QVERIFY(form->findChild<QCheckBox *>("creditSwitch")->isChecked());
        QCOMPARE(form->findChild<QPushButton *>("partyButton")->text(), QString("Asha Traders"));
        QCOMPARE(form->findChild<QComboBox *>("headField")->currentText(), QString("Other Income"));
        QCOMPARE(form->findChild<QPushButton *>("saveButton")->text(), QString::fromUtf8("Save changes — ₹118.00"));
        QTest::mouseClick(form->findChild<QPushButton *>("saveButton"), Qt::LeftButton);
        QTRY_VERIFY(closed);
        const Voucher v = w.voucher(saved.id);
        QCOMPARE(v.subtotal, 100.0);
        QCOMPARE(v.taxAmount, 18.0);
        QCOMPARE(v.total, 118.0);
        // Still nothing paid: the re-save keeps the voucher on credit and does not turn it into a
        // paid one.
        QCOMPARE(v.amountPaid, 0.0);
        QCOMPARE(w.scalar("SELECT COUNT(*) FROM audit_logs WHERE voucher_id = ?", {saved.id}), 0);
    }
};

// Tests of the day book: filters, search, row actions, layout of the type chips, and how the list
// behaves as vouchers come in or pages are read.
class TransactionsScreenTest : public QObject
{
    Q_OBJECT
private:
    // Stores a voucher with a total of 100 and posts it, going straight to the database and not
    // through a form. The optional callback fills in further columns before the insert. Rows added
    // while a day book is open are the way these tests show it following the database.
    static int64_t add(Window &w, const char *type, const QDateTime &date, int64_t number,
                       const std::function<void(VouchersChanges &)> &more = {})
    {
        VouchersChanges rest;
        // The callback defaults to an empty std::function, and calling an empty one throws.
        if (more)
            more(rest);
        return w.db().runSync([&](sql::Executor &ex) {
            const int64_t id = w.db().vouchers().insert(ex, VouchersChanges::insert(type, number, date, 100.0, rest));
            postVoucher(ex, w.db(), id);
            return id;
        });
    }
    // The texts in display order, so one comparison checks both which vouchers are listed and
    // their order.
    static QStringList titles(TransactionsScreen *s)
    {
        QStringList out;
        for (int i = 0; i < s->model().rowCount(); ++i)
            out << s->model().index(i).data().toString();
        return out;
    }

private slots:
    // The five vouchers are spread so that each filter picks a different set: two on 10 February,
    // one the day before, one on 1 December 2025 and one in June 2024.
    void oneDayOfSalesFromTheArgumentsThenPeriodsAndSearch()
    {
        Window w;
        const QDateTime day(QDate(2026, 2, 10), QTime(0, 0));
        add(w, "sale", day.addSecs(3600), 1,
            [](VouchersChanges &v) { v.notes = std::optional<QString>("Office Rent"); });
        add(w, "sale", day.addDays(-1), 2);
        add(w, "payment_in", day.addSecs(7200), 12,
            [&](VouchersChanges &v) { v.partyId = std::optional<int64_t>(w.customerId); });
        add(w, "expense", QDateTime(QDate(2025, 12, 1), QTime(0, 0)), 112, [&](VouchersChanges &v) {
            v.subtotal = 100.0;
            v.accountId = std::optional<int64_t>(w.rentId);
        });
        add(w, "sale", QDateTime(QDate(2024, 6, 1), QTime(0, 0)), 3);
        // The range runs from midnight to the next midnight, and the chip names it as a single
        // day. The sale dated 9 February and the receipt of the same day must both stay out, the
        // one by date and the other by type.
        w.navigator->open(route::Daybook{"sale", DateRange{day, day.addDays(1)}});
        QTRY_VERIFY(w.find<TransactionsScreen>("transactionsScreen"));
        auto *s = w.find<TransactionsScreen>("transactionsScreen");
        QTRY_COMPARE(titles(s), QStringList({"INV-1"}));
        QCOMPARE(s->chipText(), QString("10 Feb 2026"));
        QVERIFY(w.find<QPushButton>("typeChip_sale")->isChecked());
        // Removing the period leaves the type filter alone, so the list grows to the three sales,
        // newest first, and still lacks the receipt and the expense.
        QTest::mouseClick(w.find<QWidget>("periodChipDelete"), Qt::LeftButton);
        QTRY_COMPARE(titles(s), QStringList({"INV-1", "INV-2", "INV-3"}));
        QVERIFY(!w.find<QWidget>("periodChip")->isVisible());

        QTest::mouseClick(w.find<QPushButton>("typeChip_all"), Qt::LeftButton);
        s->selectPeriod("quarter"); // February: December to the end of February
        // The expense is dated 1 December 2025 at 00:00, the very first moment of the period, so
        // its presence shows that the start is included. The sale of June 2024 falls out.
        QTRY_COMPARE(titles(s), QStringList({"Payment In #12", "INV-1", "INV-2", "Expense #112"}));
        QCOMPARE(s->chipText(), QString("Last 3 months"));

        int picks = 0;
        TransactionsScreen::Dialogs dialogs;
        // Answers the year question with 2024 and counts how often it is asked. The financial year
        // 2024-25 runs from April 2024 to March 2025, so of the five vouchers the June 2024 sale
        // alone is in it.
        dialogs.pickYear = [&](QWidget *, const QDate &) {
            ++picks;
            return std::optional<int>(2024);
        };
        auto *fy = new TransactionsScreen(*w.scope, *w.navigator, std::nullopt, std::nullopt, {}, dialogs);
        w.navigator->push(fy);
        fy->selectPeriod("fy");
        QTRY_COMPARE(titles(fy), QStringList({"INV-3"}));
        QCOMPARE(fy->chipText(), QString("FY 2024-25"));
        // Clicking the chip itself asks for the year again, unlike its delete part, which drops
        // the period. Choosing the period asked once, so the count is now 2.
        QTest::mouseClick(fy->findChild<QPushButton *>("periodChip"), Qt::LeftButton);
        QCOMPARE(picks, 2);
        fy->clearChip();
        QTRY_COMPARE(fy->model().rowCount(), 5);
        QCOMPARE(fy->chipText(), QString());

        // Matches the note "Office Rent" whatever the case. The expense booked to the Rent account
        // is not found, so the account's name is not part of what is searched.
        Window::type(fy->findChild<QLineEdit *>("searchField"), "RENT");
        QTRY_COMPARE(titles(fy), QStringList({"INV-1"}));
        // Finds 12 and 112: a number matches when it contains the typed digits, not just when it
        // equals them.
        Window::type(fy->findChild<QLineEdit *>("searchField"), "12");
        QTRY_COMPARE(titles(fy), QStringList({"Payment In #12", "Expense #112"}));
        Window::type(fy->findChild<QLineEdit *>("searchField"), "zzz");
        QTRY_COMPARE(fy->emptyText(), QString("No transactions match \"zzz\""));
        // The search is emptied before the type changes, because the text for an empty list quotes
        // the search while there is one. No sales return was added, so the plain wording appears.
        fy->findChild<QLineEdit *>("searchField")->clear();
        fy->setType(QString("sales_return"));
        QTRY_COMPARE(fy->emptyText(), QString("No transactions"));
    }

    // A search of one or two characters looks at a bounded number of vouchers: where that finds nothing, the
    // screen says how far back it searched and how to search them all.
    void aShortSearchSaysHowFarBackItLooked()
    {
        Window w;
        w.db().runSync([](sql::Executor &ex) {
            // 6,100 sales a minute apart from 1 Feb 2026, the oldest noted "ZQ": past what a short search reads.
            ex.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6100) "
                       "INSERT INTO vouchers (type, number, date, total, notes) SELECT 'sale', i, "
                       "1769884200 + 60 * i, 100, CASE WHEN i = 1 THEN 'ZQ' END FROM n");
        });
        auto *s = new TransactionsScreen(*w.scope, *w.navigator, std::nullopt, std::nullopt, {});
        w.navigator->push(s);
        // The list starts with a first page of 100 rows out of the 6,100.
        QTRY_COMPARE(s->model().rowCount(), 100);
        // The lower-case search would match the "ZQ" note if that row were read. It belongs to
        // sale 1, while the 6,000 newest are sales 101 to 6,100. Sale 101 lies 101 minutes after
        // the start and so still on 1 February, the date the message names.
        Window::type(s->findChild<QLineEdit *>("searchField"), "zq");
        QTRY_COMPARE(s->emptyText(), QString("No transactions match \"zq\""));
        // The 6,000 newest were looked at: back to the 101st sale.
        QTRY_COMPARE(w.bar->text(), QString("Searched back to 01 Feb 2026. Type three characters or more to search "
                                            "every transaction."));
        const QString dir = testsupport::screenshotDir();
        // The picture is an extra that is taken when a screenshot folder is set; the checks above
        // have already run without it.
        if (!dir.isEmpty()) {
            w.window.resize(1000, 700);
            testsupport::settle(w.db());
            QVERIFY(testsupport::saveScreenshot(&w.window, "daybook_short_search.png"));
        }
    }

    // Goes through what can be done with a row: which actions it offers, what opening it shows,
    // what a cashier is refused and what deleting removes.
    void rowMenusRightsOpeningAndDelete()
    {
        Window w;
        const QDateTime day(QDate(2026, 2, 10), QTime(10, 0));
        const int64_t sale =
            add(w, "sale", day, 1, [&](VouchersChanges &v) { v.partyId = std::optional<int64_t>(w.customerId); });
        // The dates set the row order the whole test relies on. The production run, a minute later
        // than the sale, is row 0; the sale is row 1; the cancelled sale, a minute earlier, is row
        // 2.
        const int64_t run = add(w, "production", day.addSecs(60), 1);
        const int64_t gone =
            add(w, "sale", day.addSecs(-60), 2, [](VouchersChanges &v) { v.status = QString("cancelled"); });
        auto *s = new TransactionsScreen(*w.scope, *w.navigator, std::nullopt, std::nullopt, {});
        w.navigator->push(s);
        QTRY_COMPARE(s->model().rowCount(), 3);
        // The actions depend on type and status: a production run cannot be edited, and a voucher
        // already cancelled can be neither edited nor cancelled again.
        QCOMPARE(s->rowActions(0), QStringList({"cancel", "history", "delete"})); // the production run
        QCOMPARE(s->rowActions(1), QStringList({"edit", "cancel", "history", "delete"}));
        QCOMPARE(s->rowActions(2), QStringList({"history", "delete"}));
        // The cancelled sale has no party, so its subtitle says "Cash" where the other sale names
        // the customer.
        QVERIFY(s->model().index(2).data(DaybookRowsModel::subtitleRole).toString().startsWith("CANCELLED · Cash"));
        QCOMPARE(s->model().index(1).data(DaybookRowsModel::subtitleRole).toString(), QString("Asha Traders · 10 Feb 2026"));

        // Row 0 is the production run. The depth is noted so that an unwanted screen would show as
        // a larger number.
        const int depth = w.navigator->depth();
        s->openRow(0);
        QCOMPARE(w.navigator->depth(), depth); // production opens nothing
        s->openRow(2);
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("invoice_preview"));
        // The preview must go before the next step, since the checks that follow look at whatever
        // is on top of the navigator.
        w.navigator->close(w.navigator->top());
        // By the keyboard: Enter in the search goes to the first row, Down moves, Enter opens the row.
        QTest::keyClick(s->findChild<QLineEdit *>("searchField"), Qt::Key_Return);
        QCOMPARE(s->list()->currentIndex().row(), 0);
        // From row 0, Down leads to row 1, the sale. Row 0 itself would open nothing, so the
        // preview also proves that the selection moved.
        QTest::keyClick(s->list(), Qt::Key_Down);
        QTest::keyClick(s->list(), Qt::Key_Return);
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("invoice_preview"));
        w.navigator->close(w.navigator->top());
        s->chooseAction(1, "history");
        QTRY_COMPARE(w.navigator->top()->property("screenId").toString(), QString("edit_history"));
        w.navigator->close(w.navigator->top());

        w.setRole("cashier");
        const std::pair<const char *, const char *> refusals[] = {
            {"edit", "Only the owner can edit a saved transaction"},
            {"cancel", "Only the owner can cancel a transaction"},
            {"delete", "Only the owner can delete transactions"}};
        for (const auto &[action, text] : refusals) {
            // The refusal is compared straight after the call, without waiting, so it has to come
            // at once and before a question is put to the cashier.
            s->chooseAction(1, action);
            QCOMPARE(w.bar->text(), QString(text));
        }
        w.setRole("owner");

        // The owner deletes the sale: the row, its journal entry and its effect on the balance go.
        QCOMPARE(w.db().runSync([&](sql::Executor &ex) { return partyBalance(ex, w.db(), w.customerId); }), 100.0);
        // The real question, answered by clicking its red button while it waits.
        QString asked;
        // The timer has to be armed before the delete is chosen: the question is modal and holds
        // up chooseAction until it is answered. Its own event loop then lets this callback run and
        // click. The title is copied because the dialog is gone by the time it is checked.
        QTimer::singleShot(50, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            asked = dialog->windowTitle();
            QTest::mouseClick(dialog->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        });
        s->chooseAction(1, "delete");
        QCOMPARE(asked, QString("Delete Sale #1?"));
        QTRY_COMPARE(s->model().rowCount(), 2);
        QCOMPARE(w.scalar("SELECT COUNT(*) FROM journal_entries WHERE voucher_id = ?", {sale}), 0);
        // The sale of 100 was the customer's one posting, so the balance falls from 100 to 0 once
        // it is deleted.
        QCOMPARE(w.db().runSync([&](sql::Executor &ex) { return partyBalance(ex, w.db(), w.customerId); }), 0.0);
        Q_UNUSED(run);
        Q_UNUSED(gone);
    }

    // Every type chip stays whole and in sight, however narrow the window: they wrap over more rows.
    void everyTypeChipIsInSightInANarrowWindow()
    {
        Window w;
        // The day book is opened afresh at each width, so every pass checks a layout built for
        // that width.
        for (int width : {1366, 800, 720}) {
            w.window.resize(width, 700);
            w.navigator->open(route::Daybook{});
            QTRY_VERIFY(w.find<TransactionsScreen>("transactionsScreen"));
            auto *row = w.find<QWidget>("typeChips");
            const QList<QPushButton *> chips = row->findChildren<QPushButton *>();
            // Without a least number of chips the loop below could pass by having nothing to
            // check.
            QVERIFY(chips.size() >= 8);
            QTRY_VERIFY(row->width() <= width);
            for (QPushButton *chip : chips) {
                // The chip's place is turned into window coordinates, because a chip can lie
                // inside its row and still be cut off by the window.
                const QRect inWindow(chip->mapTo(&w.window, QPoint(0, 0)), chip->size());
                // Three ways a chip can fail: hidden, partly outside the window, or squeezed below
                // the width its label asks for. The message names the chip and the width.
                QVERIFY2(chip->isVisibleTo(&w.window) && w.window.rect().contains(inWindow) &&
                             chip->width() >= chip->sizeHint().width(),
                         qPrintable(QString("%1 at %2 px").arg(chip->text()).arg(width)));
            }
            w.navigator->closeAll();
        }
    }

    // A chosen type chip is drawn semi-bold inside a wider border: its whole label still fits, in both looks.
    void aChosenTypeChipShowsItsWholeLabel()
    {
        Window w;
        w.window.resize(800, 700);
        testsupport::ScreenshotLooks looks;
        for (const Brightness brightness : testsupport::ScreenshotLooks::kBoth) {
            looks.use(brightness);
            w.navigator->open(route::Daybook{});
            QTRY_VERIFY(w.find<TransactionsScreen>("transactionsScreen"));
            const QList<QPushButton *> chips = w.find<QWidget>("typeChips")->findChildren<QPushButton *>();
            QVERIFY(chips.size() >= 8);
            for (QPushButton *chip : chips) {
                QTest::mouseClick(chip, Qt::LeftButton);
                // The look of a checked chip is applied through the event loop, so the events are
                // worked off before its label is measured.
                testsupport::settleEvents();
                QVERIFY2(chip->isChecked() && testsupport::wholeLabelFits(chip), qPrintable(chip->text()));
            }
            w.navigator->closeAll();
        }
    }

    // Standing at its top, the day book shows a new voucher at once, at the top. Scrolled away, it keeps the row
    // at the top of the view where it is, and the chosen row stays on its voucher, wherever new ones land.
    void theListFollowsNewRowsAtItsTopAndKeepsItsPlaceAway()
    {
        Window w;
        const QDateTime start(QDate(2026, 2, 1), QTime(9, 0));
        w.db().runSync([&](sql::Executor &ex) {
            // Sixty rows, ten minutes apart from 09:00 on 1 February, are enough to make the list
            // scroll. They end at 18:50 that day, so a voucher dated the next day lands at the
            // top.
            for (int i = 0; i < 60; ++i)
                w.db().vouchers().insert(ex, VouchersChanges::insert("expense", i + 1, start.addSecs(i * 600), 10.0));
        });
        auto *s = new TransactionsScreen(*w.scope, *w.navigator, std::nullopt, std::nullopt, {});
        w.navigator->push(s);
        QTRY_COMPARE(s->model().rowCount(), 60);
        QListView *list = s->list();
        QScrollBar *bar = list->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Gives the voucher drawn at a height in the viewport. The height must fall on a row: an
        // invalid index has row -1, which as a size_t would point far outside the rows.
        const auto rowAt = [&](int y) { return s->model().rows()[size_t(list->indexAt(QPoint(4, y)).row())].voucher; };
        QCOMPARE(bar->value(), 0);
        // The list stands at its top, so the new sale must appear there and the scroll bar must
        // stay at 0.
        add(w, "sale", start.addDays(1), 61);
        QTRY_COMPARE(s->model().rowCount(), 61);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(rowAt(1).number, 61);
        QCOMPARE(rowAt(1).type, QString("sale"));

        bar->setValue(bar->maximum() / 2);
        // Ids are kept and not row numbers, because the rows move when vouchers arrive above them.
        const int64_t top = rowAt(1).id;
        const QModelIndex chosen = list->indexAt(QPoint(4, list->viewport()->height() / 2));
        list->setCurrentIndex(chosen);
        const int64_t chosenId = s->model().rows()[size_t(chosen.row())].voucher.id;
        const int scrolled = bar->value();
        // The first sale is the newest and goes in above the view; the next is older than the rest
        // and goes in below it.
        add(w, "sale", start.addDays(2), 62);
        add(w, "sale", start.addSecs(-600), 63); // back-dated: the oldest, at the bottom
        QTRY_COMPARE(s->model().rowCount(), 63);
        testsupport::settle(w.db());
        QCOMPARE(rowAt(1).id, top);
        QCOMPARE(s->model().rows()[size_t(list->currentIndex().row())].voucher.id, chosenId);
        // A QModelIndex is not updated when rows are inserted, so chosen.row() still gives the old
        // number. One of the two new sales landed above it, hence one row further down.
        QCOMPARE(list->currentIndex().row(), chosen.row() + 1);
        // With a row added above, keeping the same voucher at the top of the view means that the
        // scroll position has to grow.
        QVERIFY(bar->value() > scrolled);
        const QString dir = testsupport::screenshotDir();
        if (!dir.isEmpty()) {
            w.window.resize(1000, 700);
            bar->setValue(0);
            add(w, "sale", start.addDays(3), 64);
            QTRY_COMPARE(s->model().rowCount(), 64);
            testsupport::settle(w.db());
            QVERIFY(testsupport::saveScreenshot(&w.window, "daybook_follows_its_top.png"));
        }
    }

    // Scrolls through 1,000 vouchers to the oldest and back. The model must reach both ends while
    // holding no more than 300 rows after a page is read.
    void theWindowStaysBoundedWhenScrolledToTheEnd()
    {
        Window w;
        w.db().runSync([&](sql::Executor &ex) {
            for (int i = 0; i < 1000; ++i)
                w.db().vouchers().insert(ex, VouchersChanges::insert("expense", i + 1,
                                                                       QDateTime(QDate(2025, 1, 1), QTime(0, 0)).addSecs(i * 600), 10.0));
        });
        auto *s = new TransactionsScreen(*w.scope, *w.navigator, std::nullopt, std::nullopt, {});
        w.navigator->push(s);
        QTRY_VERIFY(s->model().rowCount() > 0);
        QScrollBar *bar = s->list()->verticalScrollBar();
        int most = 0;
        // The limit of 400 steps keeps a list that makes no progress from looping without end; the
        // break below is the normal way out.
        for (int step = 0; step < 400; ++step) {
            // Each scroll to the end reads the next page once the list has taken the last one.
            const int64_t last = s->model().rows().back().voucher.number;
            bar->setValue(bar->maximum());
            // The last row changes when a further page has arrived. Vouchers are numbered from the
            // oldest, so the number falls towards 1.
            QVERIFY(testsupport::waitUntil([&] { return s->model().rows().back().voucher.number != last; }));
            most = std::max(most, s->model().rowCount());
            // The loop has to stop at voucher 1: nothing older exists, so another wait for the
            // last row to change would fail.
            if (!s->model().rows().empty() && s->model().rows().back().voucher.number == 1)
                break;
        }
        QCOMPARE(s->model().rows().back().voucher.number, 1); // the oldest reached
        QVERIFY2(most <= 300, qPrintable(QString::number(most)));
        // With at most 300 rows held and voucher 1 at the end, the newest ones have been let go by
        // now. Going up must read them again, page by page, until 1000 is in front.
        for (int step = 0; step < 400; ++step) {
            const int64_t first = s->model().rows().front().voucher.number;
            bar->setValue(0);
            QVERIFY(testsupport::waitUntil([&] { return s->model().rows().front().voucher.number != first; }));
            if (s->model().rows().front().voucher.number == 1000)
                break;
        }
        QCOMPARE(s->model().rows().front().voucher.number, 1000); // and back to the newest
    }
};

// Takes pictures and checks little beyond the screens having loaded. It is skipped when no folder
// is set for them.
class MoneyScreensLookTest : public QObject
{
    Q_OBJECT
private slots:
    // Pictures of the three screens in both looks and at two widths, for a person to look at.
    void screenshots()
    {
        const QString dir = testsupport::screenshotDir();
        if (dir.isEmpty())
            QSKIP("VARNELO_SCREENSHOT_DIR is not set");
        Window w;
        w.db().runSync([&](sql::Executor &ex) {
            // Turns on the extra day book details before a day book is opened, so the pictures
            // show rows with as much text as these settings allow.
            for (const char *key : {"daybook_show_narration", "daybook_show_reference", "daybook_show_gst_amount",
                                    "daybook_show_payment_mode"})
                saveSetting(ex, w.db(), key, "1");
            const auto add = [&](const char *type, int64_t number, int day, double total, double tax,
                                 std::optional<int64_t> party, const char *notes, const char *status = "active") {
                VouchersChanges v = VouchersChanges::insert(type, number, QDateTime(QDate(2026, 2, day), QTime(10, 0)), total);
                v.partyId = party;
                // The total includes the tax, so the rest is the subtotal: 118,000 with 18,000 tax
                // gives 100,000, which is 18%.
                v.subtotal = total - tax;
                v.taxAmount = tax;
                if (std::string(type) == "expense")
                    v.accountId = std::optional<int64_t>(w.rentId);
                v.status = QString(status);
                if (notes)
                    v.notes = std::optional<QString>(notes);
                if (std::string(type) == "sale")
                    v.docNo = std::optional<QString>("INV-" + QString::number(number));
                // Receipts name cash as their account; the other types are stored without one.
                v.paymentAccountId = std::string(type) == "payment_in" ? std::optional<int64_t>(w.cashId) : std::nullopt;
                postVoucher(ex, w.db(), w.db().vouchers().insert(ex, v));
            };
            add("sale", 104, 12, 118000, 18000, w.customerId, "Diwali order");
            add("payment_in", 12, 12, 25000, 0, w.customerId, "UPI");
            add("expense", 7, 11, 12000, 0, std::nullopt, "Office Rent for February");
            add("sale", 105, 10, 5900, 900, w.customerId, nullptr, "cancelled");
            add("purchase", 33, 9, 47200, 7200, w.supplierId, "Cotton bales");
        });
        testsupport::ScreenshotLooks looks;
        for (Brightness brightness : {Brightness::light, Brightness::dark}) {
            looks.use(brightness);
            const QString look = testsupport::ScreenshotLooks::name(brightness);
            for (int width : {1366, 800}) {
                // Resizes, waits for the screen to settle, takes the picture and closes the
                // screens, so the next one starts with an empty navigator. The screen pointer must
                // not be used after this call. A failing QVERIFY in here leaves the lambda, not
                // the test.
                const auto save = [&](QWidget *screen, const QString &name) {
                    w.window.resize(width, 760);
                    testsupport::settle(w.db());
                    QVERIFY(
                        testsupport::saveScreenshot(screen, name + "_" + look + "_" + QString::number(width) + ".png"));
                    w.navigator->closeAll();
                };
                auto *day = qobject_cast<QWidget *>(w.navigator->open(route::Daybook{}));
                // Waits for the five vouchers added above, so the picture is not taken of a list
                // still loading.
                QTRY_VERIFY(w.find<TransactionsScreen>("transactionsScreen")->model().rowCount() == 5);
                save(day, "daybook");
                auto *pay = w.navigator->open(route::PaymentForm{"payment_in"});
                QTest::mouseClick(w.find<QPushButton>("partyButton"), Qt::LeftButton);
                QVERIFY(Window::choose("Asha Traders"));
                QTRY_VERIFY(w.find<QLabel>("balanceLine")->isVisible());
                Window::type(w.find<QLineEdit>("amountField"), "25000");
                save(pay, "payment_form");
                auto *exp = w.navigator->open(route::ExpenseForm{"expense"});
                // The form has to be ready before the rate and head are chosen, or their entries
                // might not be there to select.
                QTRY_VERIFY(w.find<ExpenseFormScreen>("expenseFormScreen")->isReady());
                Window::type(w.find<QLineEdit>("amountField"), "118");
                w.find<QComboBox>("gstRateField")->setCurrentText("18%");
                w.find<QComboBox>("headField")->setCurrentText("Rent");
                save(exp, "expense_form");
            }
        }
    }
};

// The classes with Q_OBJECT are declared in this .cpp, so their generated meta-object code has to
// be included at the end, after the declarations. A new test class needs a line here too.
VARNELO_QTEST(PaymentFormScreenTest)
VARNELO_QTEST(ExpenseFormScreenTest)
VARNELO_QTEST(TransactionsScreenTest)
VARNELO_QTEST(MoneyScreensLookTest)
#include "money_screens_test.moc"
