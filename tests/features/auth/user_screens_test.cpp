/*
 * Tests the user list and the user form over a temporary database, with the signed-in user set
 * directly through f.current. FormHost gives the form a window, a message bar and a flag that its
 * close callback sets. Saves finish through the event loop, so tests wait for a label, the flag or
 * a list row before they reread the login with f.reload. The list follows the data: it picks up
 * saved logins and a change of signed-in user without being rebuilt.
 */
#include "features/auth/auth_screen_fixture.h"
#include "features/auth/user_form_screen.h"
#include "features/auth/user_list_screen.h"
#include "features/common/message_bar.h"
#include "support/qt_test_registry.h"
#include "support/settle.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using testsupport::child;
using testsupport::labelText;

namespace {

// A window with a message bar holding the user form, as the company window would.
struct FormHost
{
    // The window comes first because the bar's initialiser takes its address. The bar and the form
    // are its children, so the window deletes them and the host needs no destructor.
    QWidget window;
    MessageBar *bar = new MessageBar(&window);
    UserFormScreen *form = nullptr;
    bool closed = false;

    FormHost(CompanyContext &context, std::optional<AppUser> user)
    {
        // An empty user opens the form for adding, and a filled one for editing that login. The
        // callback captures this, so a host has to stay where it was built.
        form = new UserFormScreen(
            context, std::move(user), [this] { closed = true; }, &window);
        window.resize(640, 800);
        // As the page stack would: the form takes the window, so its save button is in view.
        form->resize(640, 800);
        window.show();
    }
    QLineEdit *field(const char *name) const { return child<QLineEdit>(form, name); }
    void choose(auth::UserRole role) const
    {
        // The button's name is built from the role's name, so cashier gives roleCard_cashierRadio.
        child<QRadioButton>(form, "roleCard_" + auth::roleName(role) + "Radio")->setChecked(true);
    }
    void save() const { QTest::mouseClick(child<QPushButton>(form, "saveButton"), Qt::LeftButton); }
    QString error() const { return labelText(form, "errorLabel"); }
    void waitIdle() const { QTRY_VERIFY(child<QPushButton>(form, "saveButton")->isEnabled()); }
};

} // namespace

class UserScreensTest : public QObject
{
    Q_OBJECT
private slots:
    void addingAUserListsItAndRefusesTheSameIdAgain()
    {
        testsupport::AuthScreenFixture f;
        f.current.set(f.addUser("asha", "owner"));
        // Keeps what the list asks to open: an empty entry stands for the add button, a filled one
        // for the row that was clicked.
        std::vector<std::optional<AppUser>> opened;
        UserListScreen list(f.context, [&](const std::optional<AppUser> &user) { opened.push_back(user); });
        QTRY_VERIFY(list.findChild<QWidget *>("userRow_asha"));
        QVERIFY(list.findChild<QWidget *>("userRow_asha")->findChild<QLabel *>("youChip"));
        // Asha was written to the table and made current without signing in, so her row has no
        // last login to show.
        QVERIFY(!list.findChild<QWidget *>("userRow_asha")->findChild<QLabel *>("lastLogin"));

        QTest::mouseClick(child<QPushButton>(&list, "addUserButton"), Qt::LeftButton);
        QCOMPARE(opened.size(), size_t(1));
        QVERIFY(!opened.front().has_value());

        {
            FormHost add(f.context, std::nullopt);
            // A new login starts as a cashier unless another role is chosen.
            QVERIFY(child<QRadioButton>(add.form, "roleCard_cashierRadio")->isChecked());
            // Fields stop at their column's length, so a record the table refuses cannot be typed.
            QTest::keyClicks(add.field("nameField"), QString(200, 'r'));
            QCOMPARE(add.field("nameField")->text().size(), 60);
            QCOMPARE(add.field("userIdField")->maxLength(), 40);
            add.field("nameField")->clear();
            QTest::keyClicks(add.field("nameField"), "Ravi Kumar");
            QTest::keyClicks(add.field("userIdField"), "Ravi.K");
            QTest::keyClicks(add.field("passwordField"), "pass1");
            add.save();
            QTRY_VERIFY(add.closed);
        }
        // Nothing tells the list to reload; the row must turn up by itself after the save, under
        // the ID in lower case.
        QTRY_VERIFY(list.findChild<QWidget *>("userRow_ravi.k"));
        QWidget *row = list.findChild<QWidget *>("userRow_ravi.k");
        QCOMPARE(labelText(row, "userDetails"), QString("ravi.k  ·  Cashier"));
        QVERIFY(!row->findChild<QLabel *>("youChip"));
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(opened.back()->username, QString("ravi.k"));

        FormHost again(f.context, std::nullopt);
        // Without its spaces and capitals this is "ravi.k", the ID just added, so it must be
        // refused. The field still keeps the text as typed.
        QTest::keyClicks(again.field("userIdField"), " RAVI.k ");
        QTest::keyClicks(again.field("passwordField"), "pass2");
        again.save();
        QTRY_COMPARE(labelText(again.form, "userIdFieldError"), QString("That user ID is already taken"));
        QVERIFY(!again.closed);
        QCOMPARE(again.field("userIdField")->text(), QString(" RAVI.k "));
    }

    void theOnlyOwnerCannotBeDemotedDisabledOrDeleted()
    {
        testsupport::AuthScreenFixture f;
        const AppUser asha = f.addUser("asha", "owner");
        f.current.set(asha);
        FormHost edit(f.context, asha);
        QVERIFY(child<QLineEdit>(edit.form, "userIdField")->isReadOnly());

        edit.field("nameField")->setText("Asha R");
        edit.choose(auth::UserRole::cashier);
        edit.save();
        // One save applies its changes in turn: the new name is already stored when the role is
        // refused, and it stays stored.
        QTRY_COMPARE(edit.error(), QString("You cannot remove the only owner account — add another owner first"));
        QCOMPARE(f.reload(asha.id)->displayName, QString("Asha R"));
        QCOMPARE(f.reload(asha.id)->role, QString("owner"));

        // The role goes back to owner first, so that the refused switch is the one reason this
        // save can fail.
        edit.choose(auth::UserRole::owner);
        child<QCheckBox>(edit.form, "activeSwitch")->setChecked(false);
        edit.save();
        QTRY_COMPARE(edit.error(), QString("You cannot disable the only owner account"));
        QVERIFY(f.reload(asha.id)->active);

        // The refusal is known before asking: no confirmation comes first. It is known once the watched list
        // of logins has been read, which a loaded machine may not have done yet.
        testsupport::settle(f.temp.db());
        bool asked = false;
        // A modal dialog would run its own event loop and hold up the click below. The timer would
        // fire inside that loop, note the dialog and close it, so a wrong confirmation fails the
        // test instead of hanging it.
        QTimer::singleShot(0, [&asked] {
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                asked = true;
                dialog->close();
            }
        });
        QTest::mouseClick(child<QPushButton>(edit.form, "deleteUserButton"), Qt::LeftButton);
        QTRY_COMPARE(edit.bar->text(), QString("You cannot delete the only owner account"));
        QVERIFY(!asked);
        QVERIFY(f.reload(asha.id));
        QVERIFY(!edit.closed);
        QVERIFY(f.current.isSignedIn());
    }

    void editingStopsAtTheFirstRefusalAndKeepsABlankPassword()
    {
        testsupport::AuthScreenFixture f;
        f.current.set(f.addUser("asha", "owner"));
        const AppUser ravi = f.addUser("ravi", "cashier");
        {
            FormHost edit(f.context, ravi);
            edit.field("nameField")->setText("Ravi K");
            edit.choose(auth::UserRole::viewer);
            child<QCheckBox>(edit.form, "activeSwitch")->setChecked(false);
            // Three characters are one short of the minimum. The name, role and active flag are
            // saved before the password is refused, so the row below has those changes and the old
            // hash.
            edit.field("passwordField")->setText("abc");
            edit.save();
            QTRY_COMPARE(labelText(edit.form, "passwordFieldError"), QString("Password must be at least 4 characters"));
            const AppUser saved = *f.reload(ravi.id);
            QCOMPARE(saved.displayName, QString("Ravi K"));
            QCOMPARE(saved.role, QString("viewer"));
            QVERIFY(!saved.active);
            QCOMPARE(saved.passwordHash, ravi.passwordHash);
        }
        // Ravi is read again because the copy from addUser still has the old name, role and active
        // flag.
        FormHost blank(f.context, *f.reload(ravi.id));
        // A blank name means no change, just as a blank password does: the save succeeds and both
        // stored values stay as they were.
        blank.field("nameField")->clear();
        child<QCheckBox>(blank.form, "activeSwitch")->setChecked(true);
        blank.save();
        QTRY_VERIFY(blank.closed);
        const AppUser saved = *f.reload(ravi.id);
        QCOMPARE(saved.displayName, QString("Ravi K"));
        QVERIFY(saved.active);
        QCOMPARE(saved.passwordHash, ravi.passwordHash);
    }

    void onlyAUserWhoMayManageUsersSeesOrChangesThem()
    {
        testsupport::AuthScreenFixture f;
        const AppUser asha = f.addUser("asha", "owner");
        const AppUser ravi = f.addUser("ravi", "cashier");
        f.current.set(ravi);
        UserListScreen list(f.context, {});
        QVERIFY(child<QLabel>(&list, "accessDenied")->isVisibleTo(&list));
        QVERIFY(!child<QPushButton>(&list, "addUserButton")->isVisibleTo(&list));

        // The form opens even for a cashier; the refusal comes on saving.
        FormHost edit(f.context, asha);
        edit.choose(auth::UserRole::viewer);
        edit.save();
        QCOMPARE(edit.error(), QString("Only an owner can manage users."));
        // The error appears at once, without waiting. Letting the worker finish first means that a
        // write queued by mistake would show up in the role read next.
        testsupport::drainWorker(f.temp.db());
        QCOMPARE(f.reload(asha.id)->role, QString("owner"));

        f.current.set(asha);
        // The same list object must fill itself once an owner becomes current.
        QTRY_VERIFY(list.findChild<QWidget *>("userRow_ravi"));
        QVERIFY(child<QWidget>(&list, "userList")->isVisibleTo(&list));
    }

    void aFailedReadOfTheUsersIsSaidWithRetry()
    {
        testsupport::AuthScreenFixture f;
        f.current.set(f.addUser("asha", "owner"));
        const auto rename = [&](const char *from, const char *to) {
            f.temp.sync([&](sql::Executor &ex) { ex.execute(std::string("ALTER TABLE ") + from + " RENAME TO " + to); });
        };
        // The table is renamed before the list is built, so the list's first read fails with a
        // real database error.
        rename("users", "hidden");
        UserListScreen list(f.context, {});
        list.resize(640, 800);
        list.show();
        QTRY_COMPARE(list.state(), Page::State::error);
        QVERIFY(list.stateText().startsWith("Could not load: "));
        // The table has to be back before the retry, which must then load the rows and leave the
        // error state.
        rename("hidden", "users");
        QTest::mouseClick(child<QPushButton>(&list, "retryButton"), Qt::LeftButton);
        QTRY_VERIFY(list.findChild<QWidget *>("userRow_asha"));
        QCOMPARE(list.state(), Page::State::content);
    }

private:
    static bool labelTextContains(QWidget *dialog, const QString &text)
    {
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->text() == text)
                return true;
        }
        return false;
    }
};
VARNELO_QTEST(UserScreensTest)
#include "user_screens_test.moc"
