/*
 * Drives the journal list, the journal entry form and the transfer form as a user would, by clicks
 * and key presses, then checks the labels, the message bar and the rows left in a temporary
 * database. Books supplies each test with a company, a window to hold the screen and a message
 * bar, while Line and the small helpers reach the widgets by object name. Input goes in through
 * the widgets, the save or delete runs, and the result is read back through the query functions or
 * plain SQL. Saves finish asynchronously, so a test waits for the closed counter or a bar text
 * before it reads the database.
 */
#include "core/accounting/manual_entry.h"
#include "data/database/accounting/journal_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "features/accounts/journal_entries_screen.h"
#include "features/accounts/journal_entry_form_screen.h"
#include "features/accounts/transfer_form_screen.h"
#include "features/common/dialogs.h"
#include "features/common/message_bar.h"
#include "services/auth/current_user.h"
#include "support/child_widget.h"
#include "support/qt_test_registry.h"
#include "support/screenshots.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using testsupport::child;

// The fixed present of every company here, so expected texts can be literal: kNow itself shows as
// "14 Jun 2025", and kNow.addDays(-2) as "12 Jun 2025".
const QDateTime kNow(QDate(2025, 6, 14), QTime(15, 30));

// Debit comes before credit, and a line normally fills one of them and passes 0 for the other.
// Nothing here checks that a set of postings balances, so the caller has to make the sums agree.
Posting _p(int64_t account, double dr, double cr, std::optional<QString> note = {})
{
    Posting p;
    p.accountId = account;
    p.debit = dr;
    p.credit = cr;
    p.note = note;
    return p;
}

// A company with the default chart, and a window with a message bar as the company window has.
struct Books
{
    // Members are built in the order they are declared, and the set-up depends on it: the database
    // first, then the foreign rows, then the context that opens the company. Moving the context
    // above writtenElsewhere would open the company before those rows exist.
    testsupport::TempDatabase temp;
    // What another program wrote before this window opened the company (whose opening then makes the totals).
    bool writtenElsewhere;
    testsupport::TestCompanyContext context{temp.db(), kNow};
    // The layout and the bar are created with this window as parent, so it deletes them. Being
    // declared after the context, the window and its screens are destroyed before the context and
    // the database they use.
    QWidget window;
    QVBoxLayout *layout = new QVBoxLayout(&window);
    MessageBar *bar = new MessageBar(&window);
    // Counts how often a screen has asked to be closed. Tests wait on it as the sign that a save
    // or delete went through, and expect 0 after a refusal.
    int closed = 0;

    // The lambda is called on the spot, and the && skips it when no function was passed. It
    // prepares the accounts before the foreign write because that write looks up its accounts by
    // code and needs the default chart to be there.
    explicit Books(const std::function<void(sql::Executor &)> &elsewhere = {})
        : writtenElsewhere(elsewhere && [&] {
              temp.sync([&](sql::Executor &ex) { ensureAccountingReady(ex, temp.db()); });
              temp.writeElsewhere(elsewhere);
              return true;
          }())
    {
        bar->setObjectName(QStringLiteral("messageBar"));
        // Without a foreign write this is the first preparation of the books. With one it is the
        // second, run when the foreign rows are already in the tables.
        temp.sync([&](sql::Executor &ex) { ensureAccountingReady(ex, temp.db()); });
        window.resize(900, 900);
    }
    AppDatabase &db() { return temp.db(); }
    // Inserts at position 0 with stretch 1, so the screen sits above the message bar and takes the
    // spare height. The layout makes the window the parent of the screen, which is why callers
    // pass a bare new and never delete it. A second screen shown later goes above the first, and
    // both stay alive.
    template <class S> S *show(S *screen)
    {
        layout->insertWidget(0, screen, 1);
        window.show();
        return screen;
    }
    // Returns only once the form has read its accounts and, for an edit, its entry, so tests can
    // use the line cards at once. It ends the run with qFatal because the QVERIFY macros contain a
    // plain return and cannot be used in a function that returns a value.
    JournalEntryFormScreen *form(std::optional<int64_t> entryId = std::nullopt)
    {
        auto *screen = show(new JournalEntryFormScreen(context, entryId, [this] { ++closed; }));
        if (!QTest::qWaitFor([screen] { return screen->isLoaded(); }, 5000))
            qFatal("the form did not load");
        return screen;
    }
    // Looks the account up by its chart code, since ids are given by the database. The codes used
    // here include 1000 for Cash in Hand, 1010 for Bank Account, 5100 for Rent and 5160 for Bank
    // Charges.
    int64_t account(const char *code)
    {
        return temp.sync([&](sql::Executor &ex) {
            return std::get<int64_t>(ex.scalar("SELECT id FROM accounts WHERE code = ?", {QString(code)}));
        });
    }
    // Counts straight from the table, so it also sees rows that the manual journal query might
    // leave out.
    int64_t count(const char *sql)
    {
        return temp.sync([&](sql::Executor &ex) { return std::get<int64_t>(ex.scalar(sql)); });
    }
    std::vector<JournalEntry> entries()
    {
        return temp.sync([&](sql::Executor &ex) { return manualJournals(ex, db()); });
    }
    std::vector<JournalLine> lines(int64_t entryId)
    {
        return temp.sync([&](sql::Executor &ex) { return journalLinesFor(ex, db(), entryId); });
    }
    // Writes an entry through the posting function without any form, and returns its id. The lines
    // are passed in the order in which a form opened on the entry is expected to show them.
    int64_t post(std::optional<QString> narration, std::vector<Posting> postings, QDateTime date = kNow)
    {
        return temp.sync([&](sql::Executor &ex) { return postManualJournal(ex, db(), date, narration, postings); });
    }
};

// A manual entry another program writes (rent against cash) with amounts the books' totals cannot hold; `id`
// receives its id.
std::function<void(sql::Executor &)> _writtenElsewhere(const char *narration, const QDateTime &date, int64_t &id)
{
    // Holds id by reference and fills it only when the function runs, which is inside the Books
    // constructor. The caller's variable must therefore be declared before the Books and read
    // after it.
    return [narration, date, &id](sql::Executor &ex) {
        ex.execute("INSERT INTO journal_entries (date, narration) VALUES (?, ?)",
                   {date.toSecsSinceEpoch(), QString::fromUtf8(narration)});
        id = ex.lastInsertRowId();
        // Plain SQL goes round the posting function and its refusal of such amounts. The two sides
        // are equal at 1e20, so the entry balances and only its size is unusual. Reusing ?1 ties
        // both lines to the one bound entry id.
        ex.execute("INSERT INTO journal_lines (entry_id, account_id, debit, credit) VALUES "
                   "(?1, (SELECT id FROM accounts WHERE code = '5100'), 1e20, 0), "
                   "(?1, (SELECT id FROM accounts WHERE code = '1000'), 0, 1e20)",
                   {id});
    };
}

// The widgets of one line card.
struct Line
{
    // Borrowed from the form, which owns the card. The accessors search the card on each call, so
    // a Line keeps no widget pointers besides this one.
    QFrame *card;
    QComboBox *account() const { return child<QComboBox>(card, "accountField"); }
    QLineEdit *debit() const { return child<QLineEdit>(card, "debitField"); }
    QLineEdit *credit() const { return child<QLineEdit>(card, "creditField"); }
    QToolButton *remove() const { return child<QToolButton>(card, "removeLineButton"); }
    QPushButton *party() const { return child<QPushButton>(card, "partyButton"); }
    // findText gives -1 for a name that is not in the list, and setting index -1 leaves the line
    // without an account. A misspelt name therefore shows up later as a refused save, not here.
    void choose(const QString &name) const { account()->setCurrentIndex(account()->findText(name)); }
};

// The index is the position among the cards the form has at this moment. After a line is removed
// the later ones move up, so ask again instead of reusing an old index.
Line _line(JournalEntryFormScreen *form, int index)
{
    return {form->lineCards().at(index)};
}

QString _text(QWidget *screen, const char *name)
{
    return child<QLabel>(screen, name)->text();
}

} // namespace

// Every slot builds its own Books, so no entry, role or setting carries over from one test to the
// next and the slots can run in any order.
class JournalScreensTest : public QObject
{
    Q_OBJECT
private slots:
    // Two totals of zero agree, yet the form must not call that balanced: an entry without amounts
    // has nothing to save.
    void aNewFormIsOutOfBalanceByNothingAndCannotSave()
    {
        Books b;
        auto *form = b.form();
        QCOMPARE(child<QLabel>(form, "titleLabel")->text(), QString("Journal Entry"));
        QCOMPARE(form->lineCards().size(), 2);
        QCOMPARE(_text(form, "totalDebitText"), QString("₹0.00"));
        QCOMPARE(_text(form, "totalCreditText"), QString("₹0.00"));
        QCOMPARE(_text(form, "balanceText"), QString("Out of balance by"));
        QCOMPARE(_text(form, "balanceAmountText"), QString("₹0.00"));
        QVERIFY(!child<QPushButton>(form, "saveButton")->isEnabled());
        // Two lines are the fewest a new entry offers, so neither can be removed. isVisibleTo asks
        // about the button relative to the form and does not depend on the window being on screen.
        QVERIFY(!_line(form, 0).remove()->isVisibleTo(form));
        QCOMPARE(_line(form, 0).party()->text(), QString("Party (optional)"));
        // Uses findChild directly because a missing button is the expected result here, and
        // findChild reports it as null.
        QVERIFY(!form->findChild<QToolButton *>("deleteButton"));
        QCOMPARE(form->date(), kNow);
    }

    // Follows one entry from typing to the stored lines: Rent debited 100, Cash in Hand credited
    // 100. The id sent with the saved signal must be that of the stored entry.
    void aBalancedEntrySavesItsLinesInOrder()
    {
        Books b;
        auto *form = b.form();
        qint64 savedId = 0;
        connect(form, &JournalEntryFormScreen::saved, this, [&](qint64 id) { savedId = id; });
        _line(form, 0).choose("Rent");
        _line(form, 1).choose("Cash in Hand");
        QTest::keyClicks(_line(form, 0).debit(), "100");
        QTest::keyClicks(_line(form, 1).credit(), "100");
        QCOMPARE(_text(form, "balanceText"), QString("Balanced"));
        QCOMPARE(_text(form, "balanceAmountText"), QString());
        QVERIFY(child<QFrame>(form, "totalsCard")->property("success").toBool());
        auto *save = child<QPushButton>(form, "saveButton");
        QVERIFY(save->isEnabled());
        // A double click writes one entry: the button is busy from the first.
        QTest::mouseClick(save, Qt::LeftButton);
        QTest::mouseClick(save, Qt::LeftButton);
        // The write happens after the click returns, so the test lets events run until the form
        // asks to close. Only then can the row count tell whether the second click wrote anything.
        QTRY_COMPARE(b.closed, 1);
        QCOMPARE(b.count("SELECT COUNT(*) FROM journal_entries"), 1);
        const auto entries = b.entries();
        QCOMPARE(entries.size(), size_t(1));
        QCOMPARE(savedId, entries[0].id);
        QCOMPARE(entries[0].date, kNow);
        // A blank narration is stored as the list shows it.
        QCOMPARE(entries[0].narration, std::optional<QString>("Journal entry"));
        const auto lines = b.lines(entries[0].id);
        QCOMPARE(lines.size(), size_t(2));
        QCOMPARE(lines[0].accountId, b.account("5100"));
        QCOMPARE(lines[0].debit, 100.0);
        QCOMPARE(lines[1].accountId, b.account("1000"));
        QCOMPARE(lines[1].credit, 100.0);
    }

    // Walks one form through several refusals, each starting from the state the previous one left.
    // The order of the steps matters, because the fields are not reset in between.
    void aPaisaOutCannotBeSavedAndBothSidesOnALineAreRefused()
    {
        Books b;
        auto *form = b.form();
        const Line first = _line(form, 0), second = _line(form, 1);
        first.choose("Rent");
        second.choose("Cash in Hand");
        QTest::keyClicks(first.debit(), "100");
        // 100 against 99.99 leaves 0.01, the smallest difference the form can show, and that is
        // enough to keep the save button disabled.
        QTest::keyClicks(second.credit(), "99.99");
        QCOMPARE(_text(form, "balanceText"), QString("Out of balance by"));
        QCOMPARE(_text(form, "balanceAmountText"), QString("₹0.01"));
        QVERIFY(!child<QPushButton>(form, "saveButton")->isEnabled());

        // Typing on one side clears the other; emptying it again brings nothing back.
        QTest::keyClicks(second.debit(), "20");
        QCOMPARE(second.credit()->text(), QString());
        QTest::keyClick(second.debit(), Qt::Key_Backspace);
        QTest::keyClick(second.debit(), Qt::Key_Backspace);
        QCOMPARE(second.credit()->text(), QString());

        // A line that holds both sides (as an entry written elsewhere may) stops the save.
        first.credit()->setText("100");
        second.debit()->clear();
        QCOMPARE(_text(form, "balanceText"), QString("Balanced"));
        // Return in an amount field starts a save just as the button does. The refusal is found
        // before anything is sent to the database, so the bar can be read without waiting.
        QTest::keyClick(form->lineCards().at(0)->findChild<QLineEdit *>("debitField"), Qt::Key_Return);
        QCOMPARE(b.bar->text(), QString("A line cannot have both a debit and a credit"));
        QCOMPARE(b.closed, 0);
        QCOMPARE(b.count("SELECT COUNT(*) FROM journal_entries"), 0);

        // An amount on a line without an account counts on screen but is not written.
        first.credit()->clear();
        // Index -1 takes the account off the second line. The screen then adds up 100 debit and
        // 100 credit, but only the first line has an account, so fewer than two lines remain to be
        // written.
        second.account()->setCurrentIndex(-1);
        QTest::keyClicks(second.credit(), "100");
        QCOMPARE(_text(form, "balanceText"), QString("Balanced"));
        QTest::mouseClick(child<QPushButton>(form, "saveButton"), Qt::LeftButton);
        QCOMPARE(b.bar->text(), QString("Add at least two balanced lines"));
        QCOMPARE(b.count("SELECT COUNT(*) FROM journal_entries"), 0);
    }

    // The form filled its account lists before the deletion, so it still offers Equipment, which
    // has code 1410. The missing account is noticed only when the write is tried, and the reader
    // must get a sentence instead of a database error.
    void anAccountDeletedMeanwhileIsRefusedWithASentence()
    {
        Books b;
        auto *form = b.form();
        _line(form, 0).choose("Equipment");
        _line(form, 1).choose("Cash in Hand");
        QTest::keyClicks(_line(form, 0).debit(), "100");
        QTest::keyClicks(_line(form, 1).credit(), "100");
        b.temp.sync([&](sql::Executor &ex) { ex.execute("DELETE FROM accounts WHERE code = '1410'"); });
        auto *save = child<QPushButton>(form, "saveButton");
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_COMPARE(b.bar->text(), QString("Could not save: An account of this entry no longer exists. Choose another "
                                            "account and save again."));
        // The form keeps what was typed and can be saved again.
        QTRY_VERIFY(save->isEnabled());
        QCOMPARE(save->text(), QString("Save entry"));
        QCOMPARE(_line(form, 0).debit()->text(), QString("100"));
        QCOMPARE(b.closed, 0);
        QCOMPARE(b.count("SELECT COUNT(*) FROM journal_entries"), 0);
    }

    // An amount the books' totals cannot hold is refused whole, in words that say it is too large: typed in a new
    // entry, and kept in an entry another program wrote when it is saved again.
    void anAmountTooLargeForTheTotalsIsSaidSo()
    {
        const QString tooLarge("Could not save: The amounts are too large for the books' totals.");
        {
            Books b;
            auto *form = b.form();
            _line(form, 0).choose("Rent");
            _line(form, 1).choose("Cash in Hand");
            // This is 2^63 - 1 hundredths, the largest signed 64-bit whole number. The same figure
            // on both sides makes the entry balanced on screen, so the refusal has to come from
            // the write.
            QTest::keyClicks(_line(form, 0).debit(), "92233720368547758.07");
            QTest::keyClicks(_line(form, 1).credit(), "92233720368547758.07");
            QTest::mouseClick(child<QPushButton>(form, "saveButton"), Qt::LeftButton);
            QTRY_COMPARE(b.bar->text(), tooLarge);
            QCOMPARE(b.count("SELECT COUNT(*) FROM journal_entries"), 0);
        }
        // Declared before the Books whose constructor fills it in. The block above has ended its
        // own company by now, so the two cases share nothing.
        int64_t leftOut = 0;
        Books b(_writtenElsewhere("Loan", kNow, leftOut));
        auto *form = b.form(leftOut);
        // 1e20 has 21 digits and is shown with Indian grouping: three digits at the right, then
        // pairs.
        QCOMPARE(_line(form, 0).debit()->text(), QString("10,00,00,00,00,00,00,00,00,000.00"));
        // Only the narration is changed. The save must still fail because it writes the kept lines
        // again, amounts of 1e20 included.
        QTest::keyClicks(child<QLineEdit>(form, "narrationField"), " from the bank");
        QTest::mouseClick(child<QPushButton>(form, "saveButton"), Qt::LeftButton);
        QTRY_COMPARE(b.bar->text(), tooLarge);
        // Nothing was lost: the entry is as it was.
        QCOMPARE(b.entries().size(), size_t(1));
        QCOMPARE(b.entries().front().narration, std::optional<QString>("Loan"));
    }

    // Goes from two lines to three and back. The remove buttons appear on every card at three and
    // vanish at two, which keeps the minimum of two lines.
    void linesAreAddedAndRemoved()
    {
        Books b;
        auto *form = b.form();
        QTest::mouseClick(child<QPushButton>(form, "addLineButton"), Qt::LeftButton);
        QCOMPARE(form->lineCards().size(), 3);
        for (QFrame *card : form->lineCards())
            QTRY_VERIFY(Line{card}.remove()->isVisibleTo(form));
        QTest::mouseClick(_line(form, 1).remove(), Qt::LeftButton);
        QCOMPARE(form->lineCards().size(), 2);
        for (QFrame *card : form->lineCards())
            QVERIFY(!Line{card}.remove()->isVisibleTo(form));
    }

    // The posted entry balances as 500 + 12.5 = 512.5 and carries a note on each line. Only the
    // narration is edited, so amounts, order and notes must come through the save unchanged.
    void anEditKeepsTheNotesAndReplacesTheEntry()
    {
        Books b;
        const int64_t cash = b.account("1000"), bank = b.account("1010"), charges = b.account("5160");
        const int64_t old = b.post(QString("Transfer: Cash in Hand → Bank Account"),
                                   {_p(bank, 500, 0, "Transfer from Cash in Hand"), _p(charges, 12.5, 0, "Transfer fee"),
                                    _p(cash, 0, 512.5, "Transfer to Bank Account")},
                                   QDateTime(QDate(2025, 5, 2), QTime(0, 0)));
        auto *form = b.form(old);
        QCOMPARE(child<QLabel>(form, "titleLabel")->text(), QString("Edit Journal Entry"));
        QCOMPARE(child<QPushButton>(form, "saveButton")->text(), QString("Save changes"));
        QCOMPARE(form->date(), QDateTime(QDate(2025, 5, 2), QTime(0, 0)));
        QCOMPARE(form->lineCards().size(), 3);
        QCOMPARE(_line(form, 0).account()->currentText(), QString("Bank Account"));
        QCOMPARE(_line(form, 0).debit()->text(), QString("500.00"));
        // The side of a line that holds 0 is loaded as an empty field and not as 0.00, in keeping
        // with the rule that a line has one side.
        QCOMPARE(_line(form, 0).credit()->text(), QString());
        QCOMPARE(_line(form, 1).debit()->text(), QString("12.50"));
        QCOMPARE(_line(form, 2).credit()->text(), QString("512.50"));

        auto *narration = child<QLineEdit>(form, "narrationField");
        narration->clear();
        QTest::keyClicks(narration, "Cash banked");
        QTest::keyClick(narration, Qt::Key_Return);
        QTRY_COMPARE(b.closed, 1);
        const auto entries = b.entries();
        QCOMPARE(entries.size(), size_t(1));
        // An edit removes the old entry and writes a new one, so the id changes and the old id has
        // no lines left. Code that keeps an entry id across an edit would point at nothing.
        QVERIFY(entries[0].id != old);
        QCOMPARE(entries[0].narration, std::optional<QString>("Cash banked"));
        QVERIFY(b.lines(old).empty());
        const auto lines = b.lines(entries[0].id);
        QCOMPARE(lines.size(), size_t(3));
        QCOMPARE(lines[0].note, std::optional<QString>("Transfer from Cash in Hand"));
        QCOMPARE(lines[1].note, std::optional<QString>("Transfer fee"));
        QCOMPARE(lines[2].note, std::optional<QString>("Transfer to Bank Account"));
        QCOMPARE(lines[2].credit, 512.5);
    }

    void anEntryThatIsGoneOpensWithOneEmptyLine()
    {
        Books b;
        // An id that no entry has. The form still loads, under the edit title, with one blank line
        // and the present date.
        auto *form = b.form(424242);
        QCOMPARE(child<QLabel>(form, "titleLabel")->text(), QString("Edit Journal Entry"));
        QCOMPARE(form->lineCards().size(), 1);
        QCOMPARE(child<QLineEdit>(form, "narrationField")->text(), QString());
        QCOMPARE(form->date(), kNow);
    }

    void deleteAsksFirst()
    {
        Books b;
        const int64_t id = b.post(QString("Rent"), {_p(b.account("5100"), 10, 0), _p(b.account("1000"), 0, 10)});
        auto *form = b.form(id);
        auto *remove = child<QToolButton>(form, "deleteButton");
        QVERIFY(remove->isEnabled());
        // Must be called before the click. The confirm dialog runs its own event loop inside the
        // click, so the zero timer queued here fires while the dialog is open and answers it;
        // queued afterwards, it would never get the chance.
        const auto answer = [](bool yes) {
            QTimer::singleShot(0, [yes] {
                auto *dialog = qobject_cast<ConfirmDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                QVERIFY(dialog->findChildren<QLabel *>().size() >= 1);
                yes ? dialog->accept() : dialog->reject();
            });
        };
        answer(false);
        QTest::mouseClick(remove, Qt::LeftButton);
        // Declining leaves the entry in place and the form open. The dialog has closed by the time
        // the click returns, so no waiting is needed.
        QCOMPARE(b.entries().size(), size_t(1));
        QCOMPARE(b.closed, 0);
        answer(true);
        QTest::mouseClick(remove, Qt::LeftButton);
        QTRY_COMPARE(b.closed, 1);
        QVERIFY(b.entries().empty());
        QVERIFY(b.lines(id).empty());
    }

    void theListFollowsTheRoleAndTheJournal()
    {
        Books b;
        b.context.signIn("viewer");
        std::vector<std::optional<int64_t>> opened;
        JournalEntriesScreen::Actions actions;
        actions.openForm = [&](std::optional<int64_t> id) { opened.push_back(id); };
        auto *screen = b.show(new JournalEntriesScreen(b.context, actions));
        // Empty from the start, not loading.
        QVERIFY(child<QLabel>(screen, "emptyText")->isVisible());

        const int64_t cash = b.account("1000"), rent = b.account("5100");
        // Dated a day earlier, so it belongs in second place in a list that runs from newest to
        // oldest. Its narration of three spaces must be shown as "Journal entry".
        const int64_t blank = b.post(QString("   "), {_p(rent, 1, 0), _p(cash, 0, 1)}, kNow.addDays(-1));
        const int64_t named = b.post(QString("Depreciation"), {_p(rent, 1, 0), _p(cash, 0, 1)});
        QListWidget *list = screen->list();
        // Nobody tells the screen to reload: it has to notice the two posted entries by itself,
        // and likewise the deletion at the end of the test.
        QTRY_COMPARE(list->count(), 2);
        QVERIFY(!child<QLabel>(screen, "emptyText")->isVisible());
        QCOMPARE(list->item(0)->text(), QString("Depreciation"));
        QCOMPARE(list->item(0)->data(JournalEntriesScreen::subtitleRole).toString(), QString("14 Jun 2025"));
        QCOMPARE(list->item(1)->text(), QString("Journal entry"));
        QCOMPARE(list->item(1)->data(JournalEntriesScreen::entryIdRole).toLongLong(), blank);

        // A viewer sees no "Journal" button and rows do nothing.
        auto *add = child<QPushButton>(screen, "addJournalButton");
        QVERIFY(!add->isVisible());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QVERIFY(opened.empty());

        // Signing in as another role changes the screen that is already open. The same row and
        // button that did nothing for the viewer now work.
        b.context.signIn("owner");
        QVERIFY(add->isVisible());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QTest::mouseClick(add, Qt::LeftButton);
        // The row click passes the id of its entry, while the button passes no id, which stands
        // for a new entry.
        QCOMPARE(opened, (std::vector<std::optional<int64_t>>{named, std::nullopt}));

        b.temp.sync([&](sql::Executor &ex) { deleteManualJournal(ex, b.db(), named); });
        QTRY_COMPARE(list->count(), 1);
    }

    // An entry another program wrote with an amount the books' totals cannot hold is the one the opening names
    // ("Open it from Journal Entries"): the list shows it, says after its date that the totals leave it out, and
    // opens it to be corrected or deleted.
    void anEntryLeftOutOfTheTotalsIsListedAndSaysSo()
    {
        int64_t leftOut = 0;
        Books b(_writtenElsewhere("Loan from elsewhere", kNow.addDays(-2), leftOut));
        const int64_t cash = b.account("1000"), rent = b.account("5100");
        // An ordinary entry beside the oversized one shows that the extra words go only on the row
        // concerned, since its subtitle stays the bare date.
        b.post(QString("Rent"), {_p(rent, 10, 0), _p(cash, 0, 10)});
        b.context.signIn("owner");
        std::vector<std::optional<int64_t>> opened;
        JournalEntriesScreen::Actions actions;
        actions.openForm = [&](std::optional<int64_t> id) { opened.push_back(id); };
        auto *screen = b.show(new JournalEntriesScreen(b.context, actions));
        QListWidget *list = screen->list();
        QTRY_COMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->data(JournalEntriesScreen::subtitleRole).toString(), QString("14 Jun 2025"));
        QCOMPARE(list->item(1)->text(), QString("Loan from elsewhere"));
        QCOMPARE(list->item(1)->data(JournalEntriesScreen::subtitleRole).toString(),
                 QString("12 Jun 2025 · Left out of the totals: amount too large"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QCOMPARE(opened, (std::vector<std::optional<int64_t>>{leftOut}));
        if (!testsupport::screenshotDir().isEmpty())
            testsupport::saveScreenshots(&b.window, "journal_entries_left_out");

        // Deleted from its form, it is gone from the list and from what the totals leave out.
        auto *form = b.form(leftOut);
        QTimer::singleShot(0, [] { qobject_cast<ConfirmDialog *>(QApplication::activeModalWidget())->accept(); });
        QTest::mouseClick(child<QToolButton>(form, "deleteButton"), Qt::LeftButton);
        QTRY_COMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->data(JournalEntriesScreen::subtitleRole).toString(), QString("14 Jun 2025"));
    }

    // The 500 reaches the bank, the 5 is booked as a charge, and cash gives up both: 500 + 5 = 505
    // on the credit side.
    void aTransferOpensOnCashToBankAndSaves()
    {
        Books b;
        auto *form = b.show(new TransferFormScreen(b.context, [&b] { ++b.closed; }));
        QTRY_VERIFY(form->isLoaded());
        QCOMPARE(child<QLabel>(form, "titleLabel")->text(), QString("Transfer between accounts"));
        QCOMPARE(child<QComboBox>(form, "fromField")->currentText(), QString("Cash in Hand"));
        QCOMPARE(child<QComboBox>(form, "toField")->currentText(), QString("Bank Account"));
        auto *chargeRow = child<QWidget>(form, "chargeToRow");
        QVERIFY(!chargeRow->isVisible());

        auto *amount = child<QLineEdit>(form, "amountField");
        // Return on an empty amount is refused at once with a message. The form stays open and the
        // same field is then filled in.
        QTest::keyClick(amount, Qt::Key_Return);
        QCOMPARE(b.bar->text(), QString("Enter an amount"));

        QTest::keyClicks(amount, "500");
        QTest::keyClicks(child<QLineEdit>(form, "chargeField"), "5");
        // The row for the charge account appears only once a charge has been typed, and already
        // has Bank Charges selected.
        QVERIFY(chargeRow->isVisible());
        QCOMPARE(child<QComboBox>(form, "chargeAccountField")->currentText(), QString("Bank Charges"));
        // The spaces around the reference are dropped before it is put in brackets at the end of
        // the narration.
        QTest::keyClicks(child<QLineEdit>(form, "referenceField"), " UTR 99 ");
        QTest::mouseClick(child<QPushButton>(form, "saveButton"), Qt::LeftButton);
        QTRY_COMPARE(b.closed, 1);

        const auto entries = b.entries();
        QCOMPARE(entries.size(), size_t(1));
        QCOMPARE(entries[0].narration, std::optional<QString>("Transfer: Cash in Hand → Bank Account (UTR 99)"));
        const auto lines = b.lines(entries[0].id);
        QCOMPARE(lines.size(), size_t(3));
        // The lines are stored in a fixed order: the receiving account, then the charge, then the
        // paying account.
        QCOMPARE(lines[0].accountId, b.account("1010"));
        QCOMPARE(lines[0].debit, 500.0);
        QCOMPARE(lines[1].accountId, b.account("5160"));
        QCOMPARE(lines[1].debit, 5.0);
        QCOMPARE(lines[2].accountId, b.account("1000"));
        QCOMPARE(lines[2].credit, 505.0);
    }

    void aTransferWithOneMoneyAccountAsksForBoth()
    {
        Books b;
        // Switching off Bank Account leaves Cash in Hand as the only choice. The form must leave
        // the second field empty rather than offer a transfer from cash to cash.
        b.temp.sync([&](sql::Executor &ex) { ex.execute("UPDATE accounts SET active = 0 WHERE code = '1010'"); });
        auto *form = b.show(new TransferFormScreen(b.context, [&b] { ++b.closed; }));
        QTRY_VERIFY(form->isLoaded());
        QCOMPARE(child<QComboBox>(form, "fromField")->currentText(), QString("Cash in Hand"));
        QCOMPARE(child<QComboBox>(form, "toField")->currentIndex(), -1);
        QTest::keyClicks(child<QLineEdit>(form, "amountField"), "500");
        QTest::mouseClick(child<QPushButton>(form, "saveButton"), Qt::LeftButton);
        QCOMPARE(b.bar->text(), QString("Pick both accounts"));
        QCOMPARE(b.count("SELECT COUNT(*) FROM journal_entries"), 0);
    }
    // Screenshots for looking at the screen: set VARNELO_SCREENSHOT_DIR to a folder to have them written.
    void screenshots()
    {
        if (testsupport::screenshotDir().isEmpty())
            QSKIP("VARNELO_SCREENSHOT_DIR is not set");
        Books b;
        const int64_t cash = b.account("1000"), rent = b.account("5100");
        b.post(QString("Depreciation on furniture"), {_p(rent, 1200, 0), _p(cash, 0, 1200)}, kNow.addDays(-3));
        // An entry without a narration gives the picture a row that needs the standard title, next
        // to one with its own.
        b.post(std::nullopt, {_p(rent, 50, 0), _p(cash, 0, 50)}, kNow.addDays(-1));
        auto *screen = b.show(new JournalEntriesScreen(b.context, {.close = [] {}}));
        QTRY_COMPARE(screen->list()->count(), 2);
        testsupport::saveScreenshots(&b.window, "journal_entries");
    }
};

// The test class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included at
// the end of that same file, after the class.
VARNELO_QTEST(JournalScreensTest)
#include "journal_screens_test.moc"
