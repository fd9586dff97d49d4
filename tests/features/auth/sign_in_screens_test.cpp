#include "features/auth/auth_screen_fixture.h"
#include "features/auth/change_password_screen.h"
#include "features/auth/first_run_screen.h"
#include "features/auth/login_screen.h"
#include "features/common/message_bar.h"
#include "support/qt_test_registry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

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
        QTest::keyClicks(child<QLineEdit>(&screen, "userIdField"), " ASHA");
        QTest::keyClicks(child<QLineEdit>(&screen, "passwordField"), "Pass");
        QTest::mouseClick(child<QPushButton>(&screen, "signInButton"), Qt::LeftButton);
        QTRY_COMPARE(errorText(&screen), QString("Wrong password"));
        QCOMPARE(child<QLineEdit>(&screen, "userIdField")->text(), QString(" ASHA"));
        QVERIFY(child<QPushButton>(&screen, "signInButton")->isEnabled());
        QVERIFY(!f.current.isSignedIn());
    }

    void signInWithoutKeepingLeavesNoSession()
    {
        AuthFixture f;
        f.addOwner();
        LoginScreen screen(f.service, {});
        QCOMPARE(child<QLabel>(&screen, "headingLabel")->text(), QString("Varnelo"));
        screen.setBusinessName(QString("Kavrun Traders"));
        QCOMPARE(child<QLabel>(&screen, "headingLabel")->text(), QString("Kavrun Traders"));
        QTest::keyClicks(child<QLineEdit>(&screen, "userIdField"), "asha");
        QTest::keyClicks(child<QLineEdit>(&screen, "passwordField"), "pass");
        child<QCheckBox>(&screen, "keepSignedInCheck")->setChecked(false);
        QTest::keyClick(child<QLineEdit>(&screen, "passwordField"), Qt::Key_Return);
        QTRY_VERIFY(f.current.isSignedIn());
        QVERIFY(errorText(&screen).isEmpty());
        const auto restored = f.service.restoreSession({{"session_user_id", ""}, {"session_expires", ""}});
        QTRY_VERIFY(restored.isFinished());
        QVERIFY(!restored.result().has_value());
    }

    void firstRunChecksTheConfirmationFirst()
    {
        AuthFixture f;
        FirstRunScreen screen(f.service);
        QTest::keyClicks(child<QLineEdit>(&screen, "userIdField"), "Asha");
        QTest::keyClicks(child<QLineEdit>(&screen, "passwordField"), "ab");
        QTest::keyClicks(child<QLineEdit>(&screen, "confirmField"), "abc");
        QTest::mouseClick(child<QPushButton>(&screen, "createOwnerButton"), Qt::LeftButton);
        QCOMPARE(errorText(&screen), QString("Passwords do not match"));

        child<QLineEdit>(&screen, "passwordField")->setText("abc");
        QTest::keyClick(child<QLineEdit>(&screen, "confirmField"), Qt::Key_Return);
        QTRY_COMPARE(errorText(&screen), QString("Password must be at least 4 characters"));

        child<QLineEdit>(&screen, "passwordField")->setText("abcd");
        child<QLineEdit>(&screen, "confirmField")->setText("abcd");
        QTest::mouseClick(child<QPushButton>(&screen, "createOwnerButton"), Qt::LeftButton);
        QTRY_VERIFY(f.current.isSignedIn());
        QCOMPARE(f.current.user()->username, QString("asha"));
        QCOMPARE(f.current.role(), auth::UserRole::owner);
    }

    void changePasswordNeedsTheCurrentOne()
    {
        AuthFixture f;
        const AppUser asha = f.addOwner();
        f.current.set(asha);
        bool closed = false;
        QWidget window;
        auto *bar = new MessageBar(&window);
        auto *screen = new ChangePasswordScreen(
            f.service, [&] { closed = true; }, &window);
        window.show();
        QTest::keyClicks(child<QLineEdit>(screen, "currentPasswordField"), "wrong");
        QTest::keyClicks(child<QLineEdit>(screen, "newPasswordField"), "newpass");
        QTest::keyClicks(child<QLineEdit>(screen, "confirmField"), "newpass");
        QTest::mouseClick(child<QPushButton>(screen, "updatePasswordButton"), Qt::LeftButton);
        QTRY_COMPARE(errorText(screen), QString("Current password is wrong"));
        QVERIFY(!closed);

        child<QLineEdit>(screen, "currentPasswordField")->setText("pass");
        QTest::keyClick(child<QLineEdit>(screen, "confirmField"), Qt::Key_Return);
        QTRY_VERIFY(closed);
        QCOMPARE(bar->text(), QString("Password updated"));
        QVERIFY(auth::verifyPassword("newpass", f.current.user()->passwordHash));
    }
};
VARNELO_QTEST(SignInScreensTest)
#include "sign_in_screens_test.moc"
