/*
 * Drives the password reset screen as a user would, over the fixture's service and database, from
 * asking for a code to being signed in. The helpers form a chain: _requestCode clicks and waits
 * for the awaitingKey step, _keyFor works out the key that answers the shown code, and _verify
 * types it and presses Return. Tests then compare the screen's step and labels with the stored
 * logins and settings. The screen and _keyFor must share the secret from _testConfig, or the keys
 * would not match.
 */
#include "core/auth/reset_key.h"
#include "features/auth/auth_screen_fixture.h"
#include "features/auth/login_screen.h"
#include "features/auth/password_reset_screen.h"
#include "support/qt_test_registry.h"
#include "support/screenshots.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using testsupport::child;
using testsupport::labelText;

namespace {

// A made-up secret for these tests only; real installations read theirs from a private file.
auth::ResetConfig _testConfig()
{
    auth::ResetConfig config;
    config.installationId = "TST7K2M9QX";
    config.secret = auth::ResetSecret{.key = "test-only-reset-secret-0123456789ab", .prefix = "tstpfx"};
    return config;
}

QString _keyFor(const QString &code)
{
    // Dereferencing the optional secret relies on _testConfig having set it.
    return auth::resetKeyFor(*_testConfig().secret, code);
}

void _click(QWidget *screen, const char *button)
{
    QTest::mouseClick(child<QPushButton>(screen, button), Qt::LeftButton);
}

// Asks for a code and returns it as the screen shows it.
QString _requestCode(PasswordResetScreen *screen)
{
    _click(screen, "requestCodeButton");
    // The step changes once the service has answered, so the label is read after the wait. A
    // failed QVERIFY returns without a value, which a function returning QString cannot do, so a
    // timeout ends the run through qFatal.
    if (!QTest::qWaitFor([&] { return screen->step() == PasswordResetScreen::Step::awaitingKey; }))
        qFatal("no reset code");
    return labelText(screen, "resetCodeLabel");
}

void _verify(PasswordResetScreen *screen, const QString &key)
{
    child<QLineEdit>(screen, "resetKeyField")->setText(key);
    // Return submits the key. The helper does not wait for the answer, so callers poll for the new
    // step or the error label.
    QTest::keyClick(child<QLineEdit>(screen, "resetKeyField"), Qt::Key_Return);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot it is named after. Fixtures are built inside the slots, so logins and settings do not carry
// over between tests.
class PasswordResetScreenTest : public QObject
{
    Q_OBJECT
private slots:
    void resetFromTheSignInScreenEndsSignedIn()
    {
        testsupport::AuthScreenFixture f;
        // The login starts inactive, so the reset has to switch it back on as well as replace its
        // password.
        const AppUser asha = f.addUser("asha", "owner", false, "forgotten");
        LoginScreen login(f.service, [] { return _testConfig(); });
        _click(&login, "forgotPasswordButton");
        auto *reset = child<PasswordResetScreen>(&login, "passwordResetScreen");
        // The login screen itself is not shown here, so isVisible would be false; isVisibleTo asks
        // whether the child would appear along with it.
        QVERIFY(reset->isVisibleTo(&login));

        const QString code = _requestCode(reset);
        QVERIFY(code.startsWith("TST7K2M9QX-"));
        // The last four characters of the code are what is stored: a code TST7K2M9QX-AAAA would
        // leave AAAA in the setting.
        QCOMPARE(f.setting("pwd_reset_nonce"), code.right(4));
        // The fake clock stands still until a test moves it, so the stored text can be compared to
        // the millisecond, in the form 2025-04-10T09:30:00.000.
        QCOMPARE(f.setting("pwd_reset_at"), f.clock.now().toString("yyyy-MM-dd'T'HH:mm:ss.zzz"));

        // Case, dashes and spaces do not matter.
        _verify(reset, _keyFor(code).toLower().replace("-", " "));
        QTRY_COMPARE(reset->step(), PasswordResetScreen::Step::setPassword);
        QCOMPARE(labelText(reset, "resetTargetLabel"), QString("Setting a new password for \"asha\"."));

        child<QLineEdit>(reset, "newPasswordField")->setText("fresh1");
        child<QLineEdit>(reset, "confirmField")->setText("fresh2");
        _click(reset, "setPasswordButton");
        // The mismatch leaves the screen on the same step with its fields filled, so correcting
        // the confirmation and clicking again is enough.
        QCOMPARE(labelText(reset, "passwordErrorLabel"), QString("Passwords do not match"));
        child<QLineEdit>(reset, "confirmField")->setText("fresh1");
        _click(reset, "setPasswordButton");

        QTRY_VERIFY(f.current.isSignedIn());
        QCOMPARE(f.current.user()->id, asha.id);
        QTRY_VERIFY(child<QLineEdit>(&login, "userIdField")->isVisibleTo(&login));
        const AppUser after = *f.reload(asha.id);
        QVERIFY(after.active);
        QVERIFY(auth::verifyPassword("fresh1", after.passwordHash));
        QCOMPARE(f.setting("pwd_reset_nonce"), QString());
        QCOMPARE(f.setting("pwd_reset_at"), QString());
        QCOMPARE(f.setting("session_user_id"), QString::number(asha.id));
    }

    // The key depends on a code that exists only once the test runs, so some rows hold a
    // placeholder such as <key>, which the test swaps for real text. An empty error column means
    // the key must be accepted.
    void refusedKeysKeepTheStep_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("hoursLater");
        QTest::addColumn<QString>("error");
        const QString invalid = "Invalid key — check and try again";
        const QString expired = "This reset code has expired — get a new one";
        QTest::newRow("empty") << "" << 0 << invalid;
        QTest::newRow("digits without RST") << "<digits>" << 0 << invalid;
        QTest::newRow("key of another code") << "<other>" << 0 << invalid;
        // The limit itself is already too late: at exactly 48 hours the right key is refused,
        // while at 47 hours the same key passes.
        QTest::newRow("right key at 48 hours") << "<key>" << 48 << expired;
        QTest::newRow("right key just before") << "<key>" << 47 << "";
    }

    void refusedKeysKeepTheStep()
    {
        QFETCH(QString, typed);
        QFETCH(int, hoursLater);
        QFETCH(QString, error);
        testsupport::AuthScreenFixture f;
        f.addUser("asha", "owner");
        PasswordResetScreen reset(f.service, _testConfig());
        const QString code = _requestCode(&reset);
        const QString key = _keyFor(code);
        // For <digits>, mid(4) drops the first four characters, so a key like RST-0000 would be
        // typed as 0000. The empty row matches no placeholder and is typed as it stands.
        if (typed == "<key>")
            typed = key;
        else if (typed == "<digits>")
            typed = key.mid(4);
        else if (typed == "<other>")
            typed = _keyFor("TST7K2M9QX-AAAA");
        // The clock moves after the code was made, which is what ages it. 48 hours come to
        // 172,800,000 ms; the cast comes before the multiplication because an int would overflow
        // from 597 hours on.
        f.clock.advanceMs(qint64(hoursLater) * 3600 * 1000);
        _verify(&reset, typed);
        if (error.isEmpty()) {
            QTRY_COMPARE(reset.step(), PasswordResetScreen::Step::setPassword);
            return;
        }
        // The error is awaited before the step is checked. The step was awaitingKey before the key
        // was typed, so checking it first could pass with no answer in yet.
        QTRY_COMPARE(labelText(&reset, "keyErrorLabel"), error);
        QCOMPARE(reset.step(), PasswordResetScreen::Step::awaitingKey);
    }

    void inBooksWithoutAnOwnerTheChosenLoginBecomesOwner()
    {
        testsupport::AuthScreenFixture f;
        const AppUser ravi = f.addUser("ravi", "cashier");
        const AppUser mina = f.addUser("mina", "viewer", false);
        PasswordResetScreen reset(f.service, _testConfig());
        _verify(&reset, _keyFor(_requestCode(&reset)));
        QTRY_COMPARE(reset.step(), PasswordResetScreen::Step::setPassword);
        // With no owner in the books the screen offers the logins as cards. Ravi is chosen at
        // first, and checking Mina must clear him.
        QVERIFY(child<QRadioButton>(&reset, "accountCard_raviRadio")->isChecked());
        child<QRadioButton>(&reset, "accountCard_minaRadio")->setChecked(true);
        QVERIFY(!child<QRadioButton>(&reset, "accountCard_raviRadio")->isChecked());

        child<QLineEdit>(&reset, "newPasswordField")->setText("mina1");
        child<QLineEdit>(&reset, "confirmField")->setText("mina1");
        QTest::keyClick(child<QLineEdit>(&reset, "confirmField"), Qt::Key_Return);
        QTRY_VERIFY(f.current.isSignedIn());
        QCOMPARE(f.current.user()->id, mina.id);
        // Mina was an inactive viewer, so the reset changed her role and her active flag besides
        // the password. Ravi, who was not chosen, keeps his role.
        QCOMPARE(f.current.role(), auth::UserRole::owner);
        QVERIFY(f.reload(mina.id)->active);
        QCOMPARE(f.reload(ravi.id)->role, QString("cashier"));
    }

    void withoutASecretResetIsNotOffered()
    {
        testsupport::AuthScreenFixture f;
        f.addUser("asha", "owner");
        auth::ResetConfig config = _testConfig();
        // Emptying the optional secret is what turns the feature off; the installation id stays
        // set.
        config.secret.reset();
        PasswordResetScreen reset(f.service, config);
        QCOMPARE(labelText(&reset, "resetUnavailableLabel"), QString("Password reset is not set up on this computer."));
        // The button must not exist at all, so findChild has to come back null; a hidden button
        // would fail here.
        QVERIFY(!reset.findChild<QPushButton *>("requestCodeButton"));
        QCOMPARE(f.setting("pwd_reset_nonce"), QString("<none>"));
    }

    // Pictures of each step for a person to look at (set VARNELO_SCREENSHOT_DIR).
    void screenshots()
    {
        if (testsupport::screenshotDir().isEmpty())
            QSKIP("VARNELO_SCREENSHOT_DIR is not set");
        testsupport::ScreenshotLooks looks;
        for (Brightness brightness : testsupport::ScreenshotLooks::kBoth) {
            looks.use(brightness);
            const QString tone = testsupport::ScreenshotLooks::name(brightness);
            // A new fixture for each brightness lets both rounds start from the intro step with no
            // code asked for.
            testsupport::AuthScreenFixture f;
            f.addUser("ravi", "cashier");
            f.addUser("mina", "viewer");
            PasswordResetScreen reset(f.service, _testConfig());
            reset.resize(800, 700);
            reset.show();
            QVERIFY(QTest::qWaitForWindowExposed(&reset));
            const auto shoot = [&](const QString &step) {
                testsupport::settleEvents();
                QVERIFY(testsupport::saveScreenshot(&reset, "password_reset_" + step + "_" + tone + ".png"));
            };
            shoot("intro");
            const QString code = _requestCode(&reset);
            // This key is refused on purpose, so the picture of the key step includes its error
            // text. The step stays open, and the right key can follow with the same code.
            _verify(&reset, "RST-0000");
            QTRY_VERIFY(!labelText(&reset, "keyErrorLabel").isEmpty());
            shoot("key");
            _verify(&reset, _keyFor(code));
            QTRY_COMPARE(reset.step(), PasswordResetScreen::Step::setPassword);
            _click(&reset, "setPasswordButton");
            shoot("password");
        }
    }
};
VARNELO_QTEST(PasswordResetScreenTest)
#include "password_reset_screen_test.moc"
