/*
 * Drives the chart of accounts, the account form, the group picker and the journal list through
 * real Qt widgets over a temporary company database. Each test builds its own books, opens a
 * screen, acts with keys, clicks or direct field edits, then checks both what the widgets show and
 * what the tables hold. Reads and writes finish later than the call that starts them, so checks on
 * loaded rows, suggested codes and saved results wait with the QTRY macros, while plain checks
 * cover what must already be true when a key press returns.
 */
#include "core/format/typed_number.h"
#include "data/database/accounting/account_queries_worker.h"
#include "data/database/posting/posting_queries_worker.h"
#include "data/tables/journal_entries_table.h"
#include "features/accounts/account_form_screen.h"
#include "features/accounts/account_list_screen.h"
#include "features/accounts/group_picker_sheet.h"
#include "features/accounts/journal_entries_screen.h"
#include "features/common/dialogs.h"
#include "features/common/message_bar.h"
#include "support/child_widget.h"
#include "support/qt_test_registry.h"
#include "support/screenshots.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <functional>

namespace {

using testsupport::child;

// A company with the default chart, and a window with a message bar as the company window has.
struct Books
{
    // Member order matters: destruction runs backwards, so the window and the screens parented to
    // it go first, then the context, and the database they use goes last.
    testsupport::TempDatabase temp;
    testsupport::TestCompanyContext context{temp.db()};
    QWidget window;
    // Owned by the window through its parent, so it is not deleted here. Tests read it for the
    // refusals that screens opened over the window report.
    MessageBar *bar = new MessageBar(&window);

    Books()
    {
        bar->setObjectName(QStringLiteral("messageBar"));
        // Fills the chart before any screen opens. The codes, group names and account totals
        // expected by the tests below come from this default chart.
        temp.sync([&](sql::Executor &ex) { ensureAccountingReady(ex, temp.db()); });
        window.resize(900, 800);
    }
    AppDatabase &db() { return temp.db(); }
    // Gives an empty optional when no account has the code. Tests that dereference the result
    // directly rely on the code being in the chart or on having just seen the save finish.
    std::optional<Account> byCode(const QString &code)
    {
        return temp.sync(
            [&](sql::Executor &ex) { return db().accounts().selectOne(ex, "WHERE code = ?", {code}); });
    }
    // The query must yield one integer value: std::get throws for any other type held in the
    // scalar. That is why the sum of debits further down is cast to INTEGER in its SQL.
    int64_t count(const char *sql)
    {
        return temp.sync([&](sql::Executor &ex) { return std::get<int64_t>(ex.scalar(sql)); });
    }
    int64_t groupId(const char *name)
    {
        return temp.sync([&](sql::Executor &ex) {
            return std::get<int64_t>(ex.scalar("SELECT id FROM account_groups WHERE name = ?", {QString(name)}));
        });
    }
    // Inserts straight into the table, with the type fixed to asset. Only the group's name is set,
    // never a group id, so the chart shows such an account under a text heading instead of a real
    // group.
    void addAccount(const char *code, const char *name, std::optional<QString> groupName, bool active = true)
    {
        temp.sync([&](sql::Executor &ex) {
            AccountsChanges c = AccountsChanges::insert(code, name, "asset");
            c.groupName = groupName;
            c.active = active;
            db().accounts().insert(ex, c);
        });
    }
};

// The rows under one model index as "kind text" lines, depth first, indented two spaces a level.
void _dump(const QAbstractItemModel &model, const QModelIndex &parent, int depth, QStringList &out)
{
    // Indexed by the number in kindRole, so the names must stay in the order of the row kinds and
    // a new kind needs an entry here. Zero is what toInt() gives for a row without that role, and
    // it prints as an empty kind.
    static const char *kinds[] = {"", "section", "group", "heading", "account"};
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        const int kind = i.data(AccountListScreen::kindRole).toInt();
        // An account at depth 2 gets four spaces, its kind, its code and its name, as in "
        // account 1000 Cash in Hand". The other kinds have no code.
        QString text = QString(depth * 2, QChar(' ')) + kinds[kind] + ' ';
        if (kind == AccountListScreen::accountRow)
            text += i.data(AccountListScreen::codeRole).toString() + ' ';
        text += i.data().toString();
        if (i.data(AccountListScreen::inactiveRole).toBool())
            text += " (inactive)";
        out << text;
        // The parent's line is already written, so children follow their parent directly, in model
        // order.
        _dump(model, i, depth + 1, out);
    }
}

// Lists one top-level section with all its rows. A label that matches nothing gives an empty list,
// so a comparison fails with a readable difference. The dump starts at depth 1, which indents the
// first level by two spaces.
QStringList _section(const QAbstractItemModel &model, const QString &label)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex i = model.index(r, 0);
        if (i.data().toString() == label) {
            out << QStringLiteral("section ") + label;
            _dump(model, i, 1, out);
        }
    }
    return out;
}

// Returns the first row with exactly this text and kind, at any depth, or an invalid index when
// there is none. The result is a plain QModelIndex, which does not survive a model reset, so look
// it up again after the list reloads.
QModelIndex _find(const QAbstractItemModel &model, int kind, const QString &text)
{
    const auto found =
        model.match(model.index(0, 0), Qt::DisplayRole, text, -1, Qt::MatchExactly | Qt::MatchRecursive);
    for (const QModelIndex &i : found) {
        // The text alone is not enough, because a heading or group may carry the same name as an
        // account.
        if (i.data(AccountListScreen::kindRole).toInt() == kind)
            return i;
    }
    return {};
}

// Accepts the name prompt that the group picker opens, with `name` typed.
void _answerPrompt(QWidget *over, const QString &name)
{
    // The prompt may not exist yet when the click returns, so wait for it first. If the wait
    // fails, the macro returns from this helper only, and the calling test carries on to its next
    // check.
    QTRY_VERIFY(over->findChild<TextPromptDialog *>("groupNamePrompt"));
    auto *prompt = over->findChild<TextPromptDialog *>("groupNamePrompt");
    QTRY_VERIFY(prompt->isVisible());
    // Key clicks add to what the field already holds, so any earlier text has to go before the new
    // name is typed.
    prompt->field()->clear();
    QTest::keyClicks(prompt->field(), name);
    QTest::keyClick(prompt->field(), Qt::Key_Return);
}

} // namespace

// Qt Test runs each private slot as a separate test, and none of them depends on data left by
// another.
class AccountScreensTest : public QObject
{
    Q_OBJECT
private slots:
    void chartListsTypesGroupsAndTextHeadingsInOrder()
    {
        Books b;
        // The accounts are added out of code order and under headings whose alphabetical order
        // differs from their code order, so the expected list can tell these orders apart.
        b.addAccount("1450", "Co-op Bank", QString("Other Banks"));
        b.addAccount("1500", "HDFC Current", QString("Bank Accounts"));
        // No group name and inactive: this one row covers both the "Other" heading and the
        // "(inactive)" mark.
        b.addAccount("1460", "Deposit", std::nullopt, false);
        b.temp.sync([&](sql::Executor &ex) {
            upsertAccountGroup(ex, b.db(), "Term Loans", AccountType::liability, std::nullopt, b.groupId("Loans"));
        });
        AccountListScreen screen(b.context, {});
        // The rows are read after the constructor returns. Looking at the model before this would
        // find it incomplete.
        QTRY_VERIFY(screen.isLoaded());
        const QAbstractItemModel &model = *screen.tree()->model();

        QStringList sections;
        for (int r = 0; r < model.rowCount(); ++r)
            sections << model.index(r, 0).data().toString();
        QCOMPARE(sections, QStringList({"ASSET", "LIABILITY", "EQUITY", "INCOME", "EXPENSE"}));

        // Real groups come first, by name: GST Credit follows Fixed Assets although its codes
        // start at 1300 and not 1400. Text headings come after them in the order of their
        // accounts' codes, 1450, 1460, 1500, so "Other" is not forced to the end.
        QCOMPARE(_section(model, "ASSET"), QStringList({
                                               "section ASSET",
                                               "  group Current Assets",
                                               "    account 1000 Cash in Hand",
                                               "    account 1010 Bank Account",
                                               "    account 1100 Sundry Debtors",
                                               "    account 1200 Stock in Hand",
                                               "  group Fixed Assets",
                                               "    account 1400 Furniture & Fixtures",
                                               "    account 1410 Equipment",
                                               "  group GST Credit",
                                               "    account 1300 Input CGST",
                                               "    account 1310 Input SGST",
                                               "    account 1320 Input IGST",
                                               "  heading Other Banks",
                                               "    account 1450 Co-op Bank",
                                               "  heading Other",
                                               "    account 1460 Deposit (inactive)",
                                               "  heading Bank Accounts",
                                               "    account 1500 HDFC Current",
                                           }));
        // A group without accounts still shows, nested under its parent.
        QVERIFY(_section(model, "LIABILITY").contains("  group Loans"));
        QVERIFY(_section(model, "LIABILITY").contains("    group Term Loans"));

        const QModelIndex cash = _find(model, AccountListScreen::accountRow, "Cash in Hand");
        QVERIFY(cash.data(AccountListScreen::lockRole).toBool());
        // An invalid index would also read as false here, but the exact list above has already
        // shown that Equipment is in the model.
        QVERIFY(!_find(model, AccountListScreen::accountRow, "Equipment").data(AccountListScreen::lockRole).toBool());
        QVERIFY(_find(model, AccountListScreen::accountRow, "Bank Account").data(AccountListScreen::bankRole).toBool());
    }

    void enterOnAnAccountOpensItsLedgerAndTheListFollowsWrites()
    {
        Books b;
        // Declared before the screen because the callback keeps a reference to it, so it must
        // outlive the screen.
        std::vector<int64_t> ledgers;
        AccountListScreen::Actions actions;
        actions.openLedger = [&](int64_t id) { ledgers.push_back(id); };
        AccountListScreen screen(b.context, actions);
        QTRY_VERIFY(screen.isLoaded());
        const QModelIndex equipment = _find(*screen.tree()->model(), AccountListScreen::accountRow, "Equipment");
        screen.tree()->setCurrentIndex(equipment);
        QTest::keyClick(screen.tree(), Qt::Key_Return);
        // Checked without waiting: the callback has to run before the key click returns.
        QCOMPARE(ledgers, std::vector<int64_t>{b.byCode("1410")->id});
        // A group row opens nothing.
        screen.tree()->setCurrentIndex(_find(*screen.tree()->model(), AccountListScreen::groupRow, "Fixed Assets"));
        QTest::keyClick(screen.tree(), Qt::Key_Return);
        QCOMPARE(ledgers.size(), size_t(1));

        // Written behind the screen's back, with no call to refresh it. The row can only appear if
        // the list notices the write by itself, and the lookup is repeated on every try because
        // the model changes meanwhile.
        b.addAccount("1470", "Security Deposit", std::nullopt);
        QTRY_VERIFY(_find(*screen.tree()->model(), AccountListScreen::accountRow, "Security Deposit").isValid());
    }

    void deleteIsRefusedBeforeAskingOrConfirmedAndDone()
    {
        Books b;
        b.addAccount("1460", "Unused", std::nullopt);
        b.temp.sync([&](sql::Executor &ex) {
            AccountsChanges c;
            // An opening balance is posted as a journal entry, which gives Equipment the history
            // that blocks its deletion. "Unused" was inserted without one and can go.
            c.openingBalance = 900.0;
            upsertAccount(ex, b.db(), c, b.byCode("1410")->id);
        });
        // The window owns the screen and deletes it when the books are destroyed. The parent also
        // ties the screen to the message bar that is read below.
        auto *screen = new AccountListScreen(b.context, {}, &b.window);
        b.window.show();
        QTRY_VERIFY(screen->isLoaded());
        QTreeView *tree = screen->tree();

        tree->setCurrentIndex(_find(*tree->model(), AccountListScreen::accountRow, "Equipment"));
        QTest::keyClick(tree, Qt::Key_Delete);
        QTRY_COMPARE(b.bar->text(), QString("Equipment already has entries against it. Mark it inactive instead so "
                                            "the history stays intact."));
        // Checked after the message has appeared, so the refusal is known to be complete and no
        // question was asked along with it.
        QVERIFY(!screen->findChild<QDialog *>("deleteAccountDialog"));

        tree->setCurrentIndex(_find(*tree->model(), AccountListScreen::accountRow, "Unused"));
        QTest::keyClick(tree, Qt::Key_Delete);
        QTRY_VERIFY(screen->findChild<QDialog *>("deleteAccountDialog"));
        auto *dialog = screen->findChild<QDialog *>("deleteAccountDialog");
        QCOMPARE(dialog->windowTitle(), QString("Delete Unused?"));
        QTest::mouseClick(child<QPushButton>(dialog, "confirmButton"), Qt::LeftButton);
        // Waits for the row to leave the list, after which the database is checked too: the
        // confirmed account is gone and the refused one is still there.
        QTRY_VERIFY(!_find(*tree->model(), AccountListScreen::accountRow, "Unused").isValid());
        QVERIFY(!b.byCode("1460"));
        QVERIFY(b.byCode("1410"));
    }

    void newAccountStartsAsExpenseAndATypeChangeSuggestsAgain()
    {
        Books b;
        AccountFormScreen form(b.context, {});
        auto *code = child<QLineEdit>(&form, "codeField");
        // The suggestion is looked up in the database and arrives after the form is built. 5910 is
        // the first one offered, for an expense account.
        QTRY_COMPARE(code->text(), QString("5910"));
        QCOMPARE(child<QToolButton>(&form, "groupField")->text(), QString("No group"));
        auto *type = child<QComboBox>(&form, "typeField");
        QVERIFY(type->isEnabled());
        // Each expected code differs from the one before, so a code left over from the previous
        // type cannot satisfy the wait. For Asset, 1420 is ten above 1410, the highest asset code
        // in the default chart.
        const std::vector<std::pair<const char *, const char *>> cases{
            {"Asset", "1420"}, {"Liability", "2210"}, {"Equity", "3110"}, {"Income", "4910"}};
        for (const auto &[label, expected] : cases) {
            type->setCurrentText(label);
            // QComboBox emits activated only when a user picks an item, not for setCurrentText, so
            // the signal is sent by hand to stand for the pick.
            emit type->activated(type->currentIndex());
            QTRY_COMPARE(code->text(), QString(expected));
        }
    }

    void bankLedgerWithoutAGroupIsListedUnderBankAccounts()
    {
        Books b;
        // Opened before the form, so the check at the end also shows that an open list picks up
        // the saved ledger.
        auto *list = new AccountListScreen(b.context, {}, &b.window);
        AccountFormInputs inputs;
        inputs.initialType = AccountType::asset;
        inputs.asBankLedger = true;
        std::optional<Account> saved;
        bool closed = false;
        auto *form = new AccountFormScreen(
            b.context, inputs, [&] { closed = true; }, &b.window);
        QObject::connect(form, &AccountFormScreen::saved, form, [&](const Account &a) { saved = a; });
        b.window.show();
        // Starting as a bank ledger fixes the type, ticks the switch and shows "Bank Accounts"
        // before anything is typed.
        QVERIFY(!child<QComboBox>(form, "typeField")->isEnabled());
        QVERIFY(child<QCheckBox>(form, "bankLedgerSwitch")->isChecked());
        QCOMPARE(child<QToolButton>(form, "groupField")->text(), QString("Bank Accounts"));
        // Wait for the suggested code before pressing Return, or the form could be submitted while
        // its code is still blank.
        QTRY_COMPARE(child<QLineEdit>(form, "codeField")->text(), QString("1420"));
        QTest::keyClicks(child<QLineEdit>(form, "nameField"), "HDFC Current");
        QTest::keyClicks(child<QLineEdit>(form, "ifscField"), "hdfc0001234");
        QTest::keyClick(child<QLineEdit>(form, "nameField"), Qt::Key_Return);
        QTRY_VERIFY(closed);
        QVERIFY(saved);
        QCOMPARE(saved->name, QString("HDFC Current"));
        // "Bank Accounts" is stored as text only, with no group id. This is why the row's parent
        // below is a heading row and not a group row.
        QVERIFY(!saved->groupId);
        QCOMPARE(saved->groupName, std::optional<QString>("Bank Accounts"));
        QVERIFY(saved->isBankAccount);
        // Typed in lower case and stored in capitals. The bank name was left blank and is stored
        // as no value, not as an empty string.
        QCOMPARE(saved->ifscCode, std::optional<QString>("HDFC0001234"));
        QCOMPARE(saved->bankName, std::optional<QString>());

        QTRY_VERIFY(_find(*list->tree()->model(), AccountListScreen::accountRow, "HDFC Current").isValid());
        const QModelIndex row = _find(*list->tree()->model(), AccountListScreen::accountRow, "HDFC Current");
        QCOMPARE(row.parent().data().toString(), QString("Bank Accounts"));
        QCOMPARE(row.parent().data(AccountListScreen::kindRole).toInt(), int(AccountListScreen::bucketRow));
    }

    void aCodeInUseIsSaidAndTheFormStays()
    {
        Books b;
        bool closed = false;
        auto *form = new AccountFormScreen(
            b.context, {}, [&] { closed = true; }, &b.window);
        b.window.show();
        auto *code = child<QLineEdit>(form, "codeField");
        QTRY_COMPARE(code->text(), QString("5910"));
        QTest::keyClicks(child<QLineEdit>(form, "nameField"), "Courier");
        code->clear();
        // The spaces must be dropped before the code is compared: the message names "1000", and an
        // untrimmed " 1000 " would not match the existing account.
        QTest::keyClicks(code, " 1000 ");
        QTest::mouseClick(child<QPushButton>(form, "saveButton"), Qt::LeftButton);
        QTRY_COMPARE(b.bar->text(), QString("Code 1000 is already in use"));
        QVERIFY(!closed);
        QCOMPARE(child<QLineEdit>(form, "nameField")->text(), QString("Courier"));
        QVERIFY(child<QPushButton>(form, "saveButton")->isEnabled());
        // 37 is the number of accounts in the default chart, so no row was added. This figure,
        // used again in the blank-field test, has to change whenever the default chart gains or
        // loses an account.
        QCOMPARE(b.count("SELECT COUNT(*) FROM accounts"), int64_t(37));
    }

    void openingBalanceReadsDigitGroupsAndRefusesText()
    {
        Books b;
        // A full copy taken before any edit. Comparing whole accounts later shows that a refused
        // amount changed no other field either.
        const Account furniture = *b.byCode("1400");
        AccountFormInputs inputs;
        inputs.account = furniture;
        bool closed = false;
        auto *form = new AccountFormScreen(
            b.context, inputs, [&] { closed = true; }, &b.window);
        b.window.show();
        auto *opening = child<QLineEdit>(form, "openingField");
        // An account without an opening balance shows an empty field, not a zero.
        QCOMPARE(opening->text(), QString());
        QCOMPARE(child<QLineEdit>(form, "codeField")->text(), QString("1400"));

        QTest::keyClicks(opening, "abc");
        QTest::keyClick(opening, Qt::Key_Return);
        QCOMPARE(child<QLabel>(form, "openingFieldError")->text(), QString(typedtext::kAmountMessage));
        QVERIFY(child<QLabel>(form, "openingFieldError")->isVisibleTo(form));
        // Lets the worker finish anything queued, so a write started by mistake would be seen by
        // the checks that follow.
        testsupport::drainWorker(b.db());
        QVERIFY(!closed);
        QCOMPARE(*b.byCode("1400"), furniture);

        opening->clear();
        // Exponent notation is a valid number to many parsers and would mean 1500. The form must
        // refuse it as it refuses plain text.
        QTest::keyClicks(opening, "1.5e3");
        QTest::keyClick(opening, Qt::Key_Return);
        QCOMPARE(child<QLabel>(form, "openingFieldError")->text(), QString(typedtext::kAmountMessage));
        QCOMPARE(*b.byCode("1400"), furniture);
        // setText replaces the rejected text and can carry the rupee sign, which keyClicks cannot
        // because it sends Latin-1 characters. The sign, the space and the lakh-style commas are
        // dropped, leaving 150000.505, which is rounded to 150000.51.
        opening->setText(QString::fromUtf8("₹ 1,50,000.505"));
        QTest::keyClick(opening, Qt::Key_Return);
        QTRY_VERIFY(closed);
        QCOMPARE(b.byCode("1400")->openingBalance, 150000.51);
        QCOMPARE(b.count("SELECT COUNT(*) FROM journal_entries WHERE account_opening_for IS NOT NULL"), int64_t(1));
        // The cast cuts 150000.51 to 150000, giving the integer that count() needs. An opening
        // posted twice would show here as about 300000.
        QCOMPARE(b.count("SELECT CAST(SUM(debit) AS INTEGER) FROM journal_lines l JOIN journal_entries e ON "
                         "e.id = l.entry_id WHERE e.account_opening_for IS NOT NULL"),
                 int64_t(150000));

        // Editing shows the stored amount grouped, with its paise.
        AccountFormInputs again;
        again.account = *b.byCode("1400");
        AccountFormScreen edit(b.context, again);
        QCOMPARE(child<QLineEdit>(&edit, "openingField")->text(), QString("1,50,000.51"));
    }

    void savingTwiceQuicklyWritesOneAccount()
    {
        Books b;
        int saves = 0;
        auto *form = new AccountFormScreen(b.context, {}, {}, &b.window);
        QObject::connect(form, &AccountFormScreen::saved, form, [&] { ++saves; });
        b.window.show();
        QTRY_COMPARE(child<QLineEdit>(form, "codeField")->text(), QString("5910"));
        QTest::keyClicks(child<QLineEdit>(form, "nameField"), "Courier");
        auto *save = child<QPushButton>(form, "saveButton");
        // Starts the first save. The second Return below comes either while that save is running
        // or just after it has landed, and must not add an account in either case.
        QTest::keyClick(child<QLineEdit>(form, "nameField"), Qt::Key_Return);
        // A save the worker finished before its continuation was attached completes at once; otherwise the
        // button is busy until it lands.
        if (saves == 0) {
            QCOMPARE(save->text(), QString("Saving…"));
            QVERIFY(!save->isEnabled());
        }
        QTest::keyClick(child<QLineEdit>(form, "nameField"), Qt::Key_Return);
        QTRY_COMPARE(saves, 1);
        // The wait above passes as soon as the count reaches 1. Draining the worker and comparing
        // again catches a second save that lands late.
        testsupport::drainWorker(b.db());
        QCOMPARE(saves, 1);
        QCOMPARE(b.count("SELECT COUNT(*) FROM accounts WHERE name = 'Courier'"), int64_t(1));
    }

    void blankNameAndCodeAreRefusedBesideTheirFields()
    {
        Books b;
        auto *form = new AccountFormScreen(b.context, {}, {}, &b.window);
        b.window.show();
        QTRY_COMPARE(child<QLineEdit>(form, "codeField")->text(), QString("5910"));
        // Both fields hold only spaces, which must count as blank. One click has to report both
        // fields, at once and without reaching the database.
        child<QLineEdit>(form, "codeField")->setText("   ");
        QTest::keyClicks(child<QLineEdit>(form, "nameField"), "  ");
        QTest::mouseClick(child<QPushButton>(form, "saveButton"), Qt::LeftButton);
        QCOMPARE(child<QLabel>(form, "nameFieldError")->text(), QString("Account name: required"));
        QCOMPARE(child<QLabel>(form, "codeFieldError")->text(), QString("Code: required"));
        QVERIFY(child<QPushButton>(form, "saveButton")->isEnabled());
        QCOMPARE(b.count("SELECT COUNT(*) FROM accounts"), int64_t(37));
    }

    void pickerAddsASubGroupAndTheFormFilesTheLedgerUnderIt()
    {
        Books b;
        bool closed = false;
        auto *form = new AccountFormScreen(
            b.context, {.initialType = AccountType::asset}, [&] { closed = true; }, &b.window);
        b.window.show();
        QTRY_COMPARE(child<QLineEdit>(form, "codeField")->text(), QString("1420"));
        QTest::keyClicks(child<QLineEdit>(form, "nameField"), "Lathe");
        QTest::mouseClick(child<QToolButton>(form, "groupField"), Qt::LeftButton);
        QTRY_VERIFY(form->findChild<GroupPickerSheet *>("groupPickerSheet"));
        auto *sheet = form->findChild<GroupPickerSheet *>("groupPickerSheet");
        auto *tree = child<QTreeView>(sheet, "groupTree");
        // Four rows are "No group" and the three asset groups. Waiting for the count makes sure
        // the groups have loaded before a row is picked.
        QTRY_VERIFY(tree->isVisible() && tree->model()->rowCount() == 4);
        QCOMPARE(tree->model()->index(0, 0).data().toString(), QString("No group"));
        QVERIFY(tree->selectionModel()->isSelected(tree->model()->index(0, 0)));

        // match() stops at the first hit by default, so a size of 1 means the group was found, not
        // that its name is unique.
        const auto fixed = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, "Fixed Assets");
        QCOMPARE(fixed.size(), 1);
        tree->setCurrentIndex(fixed.front());
        QTest::mouseClick(child<QPushButton>(sheet, "addSubGroupButton"), Qt::LeftButton);
        // The spaces around the name are there to be trimmed: the group is looked up below as
        // "Plant & Tools".
        _answerPrompt(sheet, "  Plant & Tools ");
        // Adding a group also chooses it and closes the sheet. The button text doubles the
        // ampersand because Qt reads a single one as a shortcut mark; the stored name keeps just
        // one.
        QTRY_COMPARE(child<QToolButton>(form, "groupField")->text(), QString("Fixed Assets — Plant && Tools"));
        QTRY_VERIFY(!form->findChild<GroupPickerSheet *>("groupPickerSheet"));

        QTest::mouseClick(child<QPushButton>(form, "saveButton"), Qt::LeftButton);
        QTRY_VERIFY(closed);
        const Account lathe = *b.byCode("1420");
        // The account keeps both the new group's id and a readable path made of parent and child
        // names.
        QCOMPARE(lathe.groupId, std::optional<int64_t>(b.groupId("Plant & Tools")));
        QCOMPARE(lathe.groupName, std::optional<QString>("Fixed Assets — Plant & Tools"));
        QCOMPARE(b.count("SELECT parent_id FROM account_groups WHERE name = 'Plant & Tools'"),
                 b.groupId("Fixed Assets"));
    }

    void pickerRenamesInPlaceAndTellsItsThreeEndings()
    {
        Books b;
        b.window.show();
        std::vector<GroupChoice> endings;
        const auto open = [&](std::optional<int64_t> current) {
            auto *sheet = showGroupPickerSheet(&b.window, b.db(), AccountType::liability, current,
                                               [&](const GroupChoice &c) { endings.push_back(c); });
            auto *tree = child<QTreeView>(sheet, "groupTree");
            // On failure QTRY_VERIFY expands to a bare return, which does not compile in a lambda
            // that returns a sheet. The inner lambda returns nothing and so can hold the macro.
            [&] { QTRY_VERIFY(tree->isVisible()); }();
            return sheet;
        };

        const int64_t loans = b.groupId("Loans");
        GroupPickerSheet *sheet = open(loans);
        auto *tree = child<QTreeView>(sheet, "groupTree");
        const QModelIndex loansRow = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, "Loans").front();
        QVERIFY(tree->selectionModel()->isSelected(loansRow));
        tree->setCurrentIndex(loansRow);
        QTest::mouseClick(child<QPushButton>(sheet, "renameGroupButton"), Qt::LeftButton);
        _answerPrompt(sheet, "Advances");
        // The rename re-sorts the rows. Loans was last, at row 3; as Advances it moves to row 1,
        // which pushes GST Payable down to row 3. Waiting for that shows the list has reloaded.
        QTRY_COMPARE(tree->model()->index(3, 0).data().toString(), QString("GST Payable"));
        QCOMPARE(tree->model()->index(1, 0).data().toString(), QString("Advances"));
        QVERIFY(sheet->isVisible());
        // A rename is not a choice: the sheet stays open and the callback has not run, yet
        // accounts already in the group carry the new name.
        QVERIFY(endings.empty());
        QCOMPARE(b.byCode("2200")->groupName, std::optional<QString>("Advances"));

        QTest::keyClick(tree, Qt::Key_Escape);
        QTRY_COMPARE(endings.size(), size_t(1));
        QCOMPARE(endings.back().kind, GroupChoice::Kind::dismissed);

        // Every opening gives a new sheet, so the tree has to be fetched again from it.
        sheet = open(std::nullopt);
        tree = child<QTreeView>(sheet, "groupTree");
        tree->setCurrentIndex(tree->model()->index(0, 0));
        QTest::keyClick(tree, Qt::Key_Return);
        QTRY_COMPARE(endings.size(), size_t(2));
        // Choosing "No group" is reported differently from Escape, so a caller can tell clearing
        // the group from leaving it as it was.
        QCOMPARE(endings.back().kind, GroupChoice::Kind::noGroup);

        sheet = open(std::nullopt);
        tree = child<QTreeView>(sheet, "groupTree");
        tree->setCurrentIndex(tree->model()->index(2, 0));
        QTest::keyClick(tree, Qt::Key_Return);
        QTRY_COMPARE(endings.size(), size_t(3));
        // The extra parentheses keep the preprocessor from splitting the braced value at its
        // comma.
        QCOMPARE(endings.back(), (GroupChoice{GroupChoice::Kind::group, b.groupId("Current Liabilities")}));
    }

    // The chart and the journal say a read that failed, with Retry, and show their rows once it works.
    void aFailedReadIsSaidWithRetry()
    {
        const struct
        {
            const char *table;
            std::function<Page *(Books &)> open;
        } cases[] = {
            {"accounts", [](Books &b) -> Page * { return new AccountListScreen(b.context, {}, &b.window); }},
            {"journal_entries", [](Books &b) -> Page * { return new JournalEntriesScreen(b.context, {}, &b.window); }},
        };
        for (const auto &c : cases) {
            // New books for each table, since the test alters the schema.
            Books b;
            const auto rename = [&](const QString &from, const QString &to) {
                // Table names cannot be bound as SQL parameters, so the statement is put together
                // as text from the fixed names above.
                b.temp.sync([&](sql::Executor &ex) { ex.execute(("ALTER TABLE " + from + " RENAME TO " + to).toStdString()); });
            };
            // The table must be hidden before the page opens, so that its very first read fails.
            // It is put back before Retry is pressed, and the same page must then recover.
            rename(c.table, "hidden");
            Page *page = c.open(b);
            page->resize(800, 600);
            b.window.show();
            QTRY_COMPARE(page->state(), Page::State::error);
            // Only the start is compared, as the rest depends on the underlying error. The table
            // name is passed along to show which case failed.
            QVERIFY2(page->stateText().startsWith("Could not load: "), c.table);
            auto *retry = child<QPushButton>(page, "retryButton");
            QVERIFY2(retry->isVisible(), c.table);
            rename("hidden", c.table);
            retry->click();
            QTRY_COMPARE(page->state(), Page::State::content);
        }
    }
    // Screenshots for looking at the screen: set VARNELO_SCREENSHOT_DIR to a folder to have them written.
    void screenshots()
    {
        // Skipped before any books are built, so ordinary runs spend no time on it.
        if (testsupport::screenshotDir().isEmpty())
            QSKIP("VARNELO_SCREENSHOT_DIR is not set");
        Books b;
        // Adds an inactive account under a text heading, neither of which the default asset
        // accounts would show.
        b.addAccount("1190", "Old Petty Cash", QString("Cash"), false);
        auto *screen = new AccountListScreen(b.context, {.close = [] {}}, &b.window);
        screen->resize(b.window.size());
        b.window.show();
        QTRY_VERIFY(screen->isLoaded());
        testsupport::saveScreenshots(screen, "chart_of_accounts");
    }
};

// The class is declared in a .cpp file, so the moc output for Q_OBJECT has to be included here,
// after the full class definition.
VARNELO_QTEST(AccountScreensTest)
#include "account_screens_test.moc"
