/*
 * Runs the sign-in, first-run and change-password screens over the fixture's service and temporary
 * database. Tests find widgets by object name, type and click as a user would, and use the QTRY
 * macros where the answer arrives through the event loop. Outcomes are read from the labels on the
 * screen, from the callbacks given to it and from the signed-in user in f.current.
 */
#include "features/auth/auth_screen_fixture.h"
#include "features/auth/change_password_screen.h"
#include "features/auth/first_run_screen.h"
#include "features/auth/login_screen.h"
#include "features/common/message_bar.h"
#include "support/qt_test_registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

using testsupport::child;

namespace {

// A service over a company with one owner "asha" whose password is "pass".
struct AuthFixture : testsupport::AuthScreenFixture
{
    AppUser addOwner() { return addUser("asha", "owner"); }
};

QString errorText(QWidget *screen)
{
    return testsupport::labelText(screen, "errorLabel");
}

} // namespace

class SignInScreensTest : public QObject
{
    Q_OBJECT
private slots:
    void wrongPasswordKeepsTheUserId()
    {
        AuthFixture f;
        f.addOwner();
        LoginScreen screen(f.service, {});
        // The stored ID is "asha". Getting "Wrong password" shows that the login was found despite
        // the space and capitals, while "Pass" for "pass" shows that case does count in the
        // password.
        QTest::keyClicks(child<QLineEdit>(&screen, "userIdField"), " ASHA");
        QTest::keyClicks(child<QLineEdit>(&screen, "passwordField"), "Pass");
        QTest::mouseClick(child<QPushButton>(&screen, "signInButton"), Qt::LeftButton);
        QTRY_COMPARE(errorText(&screen), QString("Wrong password"));
        // Matching ignores the space and the case, but the field must keep exactly what was typed.
        QCOMPARE(child<QLineEdit>(&screen, "userIdField")->text(), QString(" ASHA"));
        QVERIFY(child<QPushButton>(&screen, "signInButton")->isEnabled());
        QVERIFY(!f.current.isSignedIn());
    }

    void signInWithoutKeepingLeavesNoSession()
    {
        AuthFixture f;
        f.addOwner();
        LoginScreen screen(f.service, {});
        // Until a business name is set, the heading shows the application's name.
        QCOMPARE(child<QLabel>(&screen, "headingLabel")->text(), QString("Varnelo"));
        screen.setBusinessName(QString("Kavrun Traders"));
        QCOMPARE(child<QLabel>(&screen, "headingLabel")->text(), QString("Kavrun Traders"));
        QTest::keyClicks(child<QLineEdit>(&screen, "userIdField"), "asha");
        QTest::keyClicks(child<QLineEdit>(&screen, "passwordField"), "pass");
        child<QCheckBox>(&screen, "keepSignedInCheck")->setChecked(false);
        QTest::keyClick(child<QLineEdit>(&screen, "passwordField"), Qt::Key_Return);
        QTRY_VERIFY(f.current.isSignedIn());
        QVERIFY(errorText(&screen).isEmpty());
        // Both session settings are handed in as empty text instead of being read from the table,
        // and such a pair must restore nobody. Waiting for isFinished keeps the event loop turning
        // until the result is there.
        const auto restored = f.service.restoreSession({{"session_user_id", ""}, {"session_expires", ""}});
        QTRY_VERIFY(restored.isFinished());
        QVERIFY(!restored.result().has_value());
    }

    // Each refusal sits under its own field, takes the focus there and goes as soon as the field changes.
    void firstRunShowsEachMessageUnderItsField()
    {
        AuthFixture f;
        int backs = 0;
        QWidget window;
        auto *screen = new FirstRunScreen(
            f.service, [&] { ++backs; }, &window);
        window.resize(800, 700);
        window.show();
        // The focus checks below need an active window, since focusWidget returns null while the
        // application has no focus; waiting for exposure would not be enough.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *name = child<QLineEdit>(screen, "nameField");
        auto *userId = child<QLineEdit>(screen, "userIdField");
        auto *password = child<QLineEdit>(screen, "passwordField");
        auto *confirm = child<QLineEdit>(screen, "confirmField");
        // Error labels are named after their field, such as nameFieldError. A hidden label counts
        // as no message, whatever text it still holds.
        const auto under = [screen](const char *field) {
            auto *label = child<QLabel>(screen, QString(field) + "Error");
            return label->isVisible() ? label->text() : QString();
        };
        QCOMPARE(QApplication::focusWidget(), name);
        QCOMPARE(name->maxLength(), 60);
        QCOMPARE(userId->maxLength(), 40);
        QTest::keyClicks(name, QString(200, 'n'));
        QCOMPARE(name->text().size(), 60);
        name->clear();

        // An empty name is refused first, from Enter in any field.
        QTest::keyClicks(userId, "Asha");
        // Return is pressed in the user ID field, yet the focus must land on the name, the field
        // that was refused.
        QTest::keyClick(userId, Qt::Key_Return);
        QCOMPARE(under("nameField"), QString("Name: required"));
        QCOMPARE(QApplication::focusWidget(), name);
        QTest::keyClicks(name, "Asha Rao");
        QVERIFY(under("nameField").isEmpty());

        // "ab" is too short and also differs from "abc". The mismatch is reported first and the
        // password's own message stays empty. Backspace then makes both "ab", so the next Return
        // gets as far as the length check.
        QTest::keyClicks(password, "ab");
        QTest::keyClicks(confirm, "abc");
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(under("confirmField"), QString("Passwords do not match"));
        QCOMPARE(QApplication::focusWidget(), confirm);
        QVERIFY(under("passwordField").isEmpty());

        QTest::keyClick(confirm, Qt::Key_Backspace);
        QVERIFY(under("confirmField").isEmpty());
        QTest::keyClick(confirm, Qt::Key_Return);
        QTRY_COMPARE(under("passwordField"), QString("Password must be at least 4 characters"));
        QCOMPARE(QApplication::focusWidget(), password);

        // "a b" has three characters, enough for the minimum, so the space alone is at fault.
        // "abcd" has exactly the four characters a password needs.
        userId->setText("a b");
        password->setText("abcd");
        confirm->setText("abcd");
        QTest::keyClick(confirm, Qt::Key_Return);
        QTRY_COMPARE(under("userIdField"), QString("Use only letters, numbers, dot, underscore or dash"));
        QVERIFY(under("passwordField").isEmpty());
        // The hint about permitted characters must still be there as a label while the error is
        // shown.
        const auto labels = screen->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QLabel *label) {
            return label->text() == "3 to 40 letters, numbers, dots, underscores or dashes; no spaces";
        }));

        userId->setText("Asha.R");
        QTest::mouseClick(child<QPushButton>(screen, "createOwnerButton"), Qt::LeftButton);
        QTRY_VERIFY(f.current.isSignedIn());
        // The user ID is stored in lower case, while the display name keeps its capitals.
        QCOMPARE(f.current.user()->username, QString("asha.r"));
        QCOMPARE(f.current.user()->displayName, QString("Asha Rao"));
        QCOMPARE(f.current.role(), auth::UserRole::owner);
        // Creating the owner must not run the callback meant for leaving the screen.
        QCOMPARE(backs, 0);
    }

    void firstRunLeavesByBackOrEscape()
    {
        AuthFixture f;
        int backs = 0;
        FirstRunScreen screen(f.service, [&] { ++backs; });
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        QTest::mouseClick(child<QPushButton>(&screen, "backToCompaniesButton"), Qt::LeftButton);
        QCOMPARE(backs, 1);
        // Escape is pressed inside a text field and must still reach the screen, raising the count
        // from one to two.
        QTest::keyClick(child<QLineEdit>(&screen, "userIdField"), Qt::Key_Escape);
        QCOMPARE(backs, 2);

        FirstRunScreen alone(f.service, {});
        // Without a callback there is nowhere to go back to, so the button is hidden. This screen
        // is not shown, so isHidden is checked: isVisible would be false for the button either
        // way.
        QVERIFY(child<QPushButton>(&alone, "backToCompaniesButton")->isHidden());
    }

    void changePasswordNeedsTheCurrentOne()
    {
        AuthFixture f;
        const AppUser asha = f.addOwner();
        // The user is set directly, with no sign-in, because the screen changes the password of
        // whoever is current.
        f.current.set(asha);
        bool closed = false;
        QWidget window;
        // The screen is not given the bar; the two just share a window, and the success message is
        // expected to appear there.
        auto *bar = new MessageBar(&window);
        auto *screen = new ChangePasswordScreen(
            f.context, [&] { closed = true; }, &window);
        window.show();
        QTest::keyClicks(child<QLineEdit>(screen, "currentPasswordField"), "wrong");
        QTest::keyClicks(child<QLineEdit>(screen, "newPasswordField"), "newpass");
        QTest::keyClicks(child<QLineEdit>(screen, "confirmField"), "newpass");
        QTest::mouseClick(child<QPushButton>(screen, "updatePasswordButton"), Qt::LeftButton);
        QTRY_COMPARE(errorText(screen), QString("Current password is wrong"));
        QVERIFY(!closed);

        // Just the current password is corrected. The second attempt can succeed because the
        // refusal left the new password and its confirmation in their fields.
        child<QLineEdit>(screen, "currentPasswordField")->setText("pass");
        QTest::keyClick(child<QLineEdit>(screen, "confirmField"), Qt::Key_Return);
        QTRY_VERIFY(closed);
        QCOMPARE(bar->text(), QString("Password updated"));
        // The signed-in user held in memory must carry the new hash too, so the check reads
        // f.current and not the table.
        QVERIFY(auth::verifyPassword("newpass", f.current.user()->passwordHash));
    }
};
VARNELO_QTEST(SignInScreensTest)
#include "sign_in_screens_test.moc"
