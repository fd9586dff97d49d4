/*
 * Drives AuthService against a temporary database, a fixed clock and a temporary configuration
 * folder, covering sign-in, remembered sign-ins, the first owner and the managing of users. A
 * successful sign-in fills the shared CurrentUser and, if asked, stores three settings: user id,
 * expiry and a hash made with the key in the configuration folder. restoreSession accepts those
 * settings only while they agree with that key and the user is still active. The account methods
 * answer with an empty optional on success and a sentence when they refuse. AppUser values are
 * snapshots, so the tests read rows again to see what was stored.
 */
#include "services/auth/auth_service_worker.h"

#include "core/auth/device_key.h"
#include "core/auth/password.h"
#include "data/database/auth/auth_queries_worker.h"
#include "data/database/auth/user_queries_worker.h"
#include "services/auth/current_user.h"
#include "support/await_future.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace auth_service_test {

using namespace auth;
using testsupport::awaitFuture;

namespace {

// GoogleTest builds a new fixture for each test, so each starts with an empty database, nobody
// signed in and a folder without a key.
class AuthServiceTest : public testing::Test
{
protected:
    testsupport::TempDatabase temp;
    CurrentUser current;
    QDateTime clock{QDate(2025, 4, 10), QTime(9, 30)};
    // This computer's configuration folder, which holds its sign-in key.
    QTemporaryDir home;
    // Declared last because it uses the four members above. The clock is read through the lambda
    // on each call, so the service and the expected values share one moment.
    AuthService service{temp.db(), current, [this] { return clock; }, home.path()};

    // A login written straight to the table; hashing with few rounds keeps the tests quick.
    AppUser addUser(const QString &username, const QString &role, bool active = true, const QString &password = "pass")
    {
        return temp.sync([&](sql::Executor &ex) {
            // The display name is the username in capitals. No service rule runs here, so tests
            // can set up states such as a disabled user directly.
            UsersChanges row = UsersChanges::insert(username, username.toUpper(), hashPassword(password, 10));
            row.role = role;
            row.active = active;
            return *userById(ex, temp.db(), temp.db().users().insert(ex, row));
        });
    }
    // Fetches the stored row by id, whatever the passed snapshot says. The row must still exist,
    // as the result is dereferenced unchecked.
    AppUser reload(const AppUser &user)
    {
        return *temp.sync([&](sql::Executor &ex) { return userById(ex, temp.db(), user.id); });
    }
    QString setting(const char *key)
    {
        return temp.sync([&](sql::Executor &ex) { return readAuthSetting(ex, temp.db(), key); }).value_or("<none>");
    }
    void setSetting(const char *key, const QString &value)
    {
        temp.sync([&](sql::Executor &ex) { writeAuthSetting(ex, temp.db(), key, value); });
    }
    // The three settings in the form restoreSession takes them, read from the database at this
    // moment.
    QMap<QString, QString> session()
    {
        return {{kSessionUserIdKey, setting(kSessionUserIdKey)},
                {kSessionExpiresKey, setting(kSessionExpiresKey)},
                {kSessionHashKey, setting(kSessionHashKey)}};
    }
    // A sign-in remembered on this computer until `expires`, written as the service writes it.
    QMap<QString, QString> remember(int64_t id, const QDateTime &expires)
    {
        // Makes the key in the home folder if there is none yet, so the stored hash fits the key
        // that the fixture's service will load. No check is made that the id belongs to a user,
        // which lets a test remember one that does not exist.
        temp.sync([&](sql::Executor &ex) {
            rememberSignIn(ex, temp.db(), id, expires, *DeviceKey::loadOrCreate(home.path()));
        });
        return session();
    }
    // The exact text the service should store: with the clock at 2025-04-10 09:30 it is
    // "2025-05-10T09:30:00.000".
    QString expiryIn30Days() const { return clock.addDays(30).toString("yyyy-MM-dd'T'HH:mm:ss.zzz"); }
};

} // namespace

TEST_F(AuthServiceTest, SignInOutcomes)
{
    addUser("asha", "owner");
    addUser("ravi", "cashier", false);
    struct Case
    {
        const char *name;
        QString username;
        QString password;
        std::optional<LoginFailure> failure;
    };
    // The successful case has to stay last: nobody signs out between cases, so a success earlier
    // on would make the isSignedIn() check of a later failure wrong. A disabled user gets the same
    // answer with a wrong and a right password, so the account's state is looked at first. The ID
    // is trimmed and matched without regard to case; the password is matched exactly.
    const Case cases[] = {
        {"unknown user", "nobody", "pass", LoginFailure::unknownUser},
        {"wrong password", "asha", "wrong", LoginFailure::wrongPassword},
        {"password in other case", "asha", "PASS", LoginFailure::wrongPassword},
        {"disabled before password", "ravi", "wrong", LoginFailure::disabled},
        {"disabled with right password", "ravi", "pass", LoginFailure::disabled},
        {"ID in capitals with spaces", "  ASHA ", "pass", std::nullopt},
    };
    for (const Case &c : cases) {
        const LoginResult result = awaitFuture(service.signIn(c.username, c.password, true));
        EXPECT_EQ(result.failure, c.failure) << c.name;
        EXPECT_EQ(result.succeeded(), !c.failure) << c.name;
        EXPECT_EQ(current.isSignedIn(), !c.failure) << c.name;
    }
    EXPECT_EQ(current.user()->username, "asha");
    EXPECT_FALSE(current.user()->lastLoginAt.has_value()) << "the record as read before the sign-in";
    // The login time is in the stored row although the signed-in copy does not have it.
    EXPECT_EQ(reload(*current.user()).lastLoginAt, clock);
    EXPECT_EQ(current.role(), UserRole::owner);
}

TEST_F(AuthServiceTest, RememberedSignInWrittenAndForgotten)
{
    const AppUser asha = addUser("asha", "owner");
    awaitFuture(service.signIn("asha", "pass", true));
    EXPECT_EQ(setting(kSessionUserIdKey), QString::number(asha.id));
    EXPECT_EQ(setting(kSessionExpiresKey), expiryIn30Days());

    awaitFuture(service.signIn("asha", "pass", false));
    EXPECT_EQ(setting(kSessionUserIdKey), "");
    EXPECT_EQ(setting(kSessionExpiresKey), "");

    awaitFuture(service.signIn("asha", "pass", true));
    awaitFuture(service.signOut());
    EXPECT_FALSE(current.isSignedIn());
    EXPECT_EQ(setting(kSessionUserIdKey), "");
}

TEST_F(AuthServiceTest, RestoringASession)
{
    AppUser asha = addUser("asha", "cashier");
    const QString id = QString::number(asha.id);
    // One second before the clock, "2025-04-10T09:29:59.000", the smallest step past the expiry
    // that this test tries.
    const QString oneSecondAgo = clock.addSecs(-1).toString(Qt::ISODateWithMs);

    const QMap<QString, QString> expired = remember(asha.id, clock.addSecs(-1));
    EXPECT_FALSE(awaitFuture(service.restoreSession(expired)).has_value());
    EXPECT_EQ(setting(kSessionExpiresKey), oneSecondAgo) << "expired keys stay as they are";

    // No settings at all, an id that is not a number, and an expiry that is not a date: each is
    // answered with no user and no exception.
    for (const QMap<QString, QString> &odd : {QMap<QString, QString>{},
                                              {{kSessionUserIdKey, "abc"}, {kSessionExpiresKey, expiryIn30Days()}},
                                              {{kSessionUserIdKey, id}, {kSessionExpiresKey, "soon"}}})
        EXPECT_FALSE(awaitFuture(service.restoreSession(odd)).has_value());

    // Role changed since the sign-in was remembered: the stored role applies. Microsecond fractions parse too.
    temp.sync([&](sql::Executor &ex) {
        UsersChanges c;
        c.role = QString("viewer");
        temp.db().users().updateById(ex, c, asha.id);
    });
    QMap<QString, QString> microseconds = remember(asha.id, clock.addDays(2));
    // Turns ".000" into ".000123". The hash is made over the expiry text as stored, so the changed
    // text needs a new hash, written below; the old one would no longer fit.
    microseconds[kSessionExpiresKey] += "123";
    setSetting(kSessionExpiresKey, microseconds[kSessionExpiresKey]);
    temp.sync([&](sql::Executor &ex) {
        writeAuthSetting(ex, temp.db(), kSessionHashKey,
                         DeviceKey::load(home.path())->sessionHash(asha.id, microseconds[kSessionExpiresKey]));
    });
    // Goes through session(), so the three values come from the database as they would at a start.
    const auto restored = awaitFuture(service.restoreSession(session()));
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(current.role(), UserRole::viewer);
    EXPECT_FALSE(reload(asha).lastLoginAt.has_value()) << "restoring does not touch the last login";
}

TEST_F(AuthServiceTest, RestoringAGoneOrDisabledUserForgetsIt)
{
    const AppUser ravi = addUser("ravi", "cashier", false);
    // The first id belongs to a disabled user, the second to no row. The sign-in is remembered
    // again in each round because the round before emptied it. Here the keys are cleared, whereas
    // an expired sign-in keeps them.
    for (const int64_t id : {ravi.id, ravi.id + 100}) {
        EXPECT_FALSE(awaitFuture(service.restoreSession(remember(id, clock.addDays(30)))).has_value());
        EXPECT_EQ(setting(kSessionUserIdKey), "");
        EXPECT_EQ(setting(kSessionExpiresKey), "");
        EXPECT_EQ(setting(kSessionHashKey), "");
        EXPECT_FALSE(current.isSignedIn());
    }
}

// The remembered sign-in opens the books only on the computer (the configuration folder) that remembered it: not
// from a copy of the file in another home, nor from keys written by hand or changed since.
TEST_F(AuthServiceTest, ARememberedSignInBelongsToThisComputer)
{
    const AppUser asha = addUser("asha", "owner");
    const AppUser ravi = addUser("ravi", "cashier");
    awaitFuture(service.signIn("asha", "pass", true));
    // Taken before signing out, which empties the stored values. The copied database and the cases
    // below are built from this map.
    const QMap<QString, QString> remembered = session();
    EXPECT_EQ(remembered.value(kSessionHashKey).size(), 64);
    EXPECT_TRUE(QFileInfo::exists(QDir(home.path()).filePath(DeviceKey::kFileName)));
    awaitFuture(service.signOut());
    EXPECT_EQ(setting(kSessionHashKey), "");

    QTemporaryDir otherHome;
    const QString copy = QDir(otherHome.path()).filePath("copied.sqlite");
    // Puts the original values back one by one, without rememberSignIn, so the hash in the copy is
    // the very one made at sign-in. This has to come before the copy is written. SQLite's VACUUM
    // INTO wants a target that does not hold data yet, which the new folder ensures.
    temp.sync([&](sql::Executor &ex) {
        writeSession(ex, temp.db(), asha.id,
                     QDateTime::fromString(remembered.value(kSessionExpiresKey), Qt::ISODateWithMs));
        writeAuthSetting(ex, temp.db(), kSessionHashKey, remembered.value(kSessionHashKey));
        ex.execute("VACUUM INTO ?", {copy});
    });
    QTemporaryDir keyedHome;
    // Gives this folder a key of its own, so that a wrong key is tested apart from a missing one.
    ASSERT_TRUE(DeviceKey::loadOrCreate(keyedHome.path()));
    // Returns a copy of the remembered settings with one value replaced, so a refusal can be put
    // down to that value.
    const auto with = [&](const char *key, const QString &value) {
        QMap<QString, QString> changed = remembered;
        changed[key] = value;
        return changed;
    };
    // Each row departs from the first in one respect, either the folder or one setting. Capitals
    // in the hash do no harm, but 63 of its 64 characters are not enough. The id and the expiry
    // are both bound by the hash, so changing either is refused even though the user exists and
    // the date is valid.
    const struct
    {
        const char *name;
        QString home;
        QMap<QString, QString> settings;
        bool restores;
    } cases[] = {
        {"this computer", home.path(), remembered, true},
        {"another home without a key", otherHome.path(), remembered, false},
        {"another home with its own key", keyedHome.path(), remembered, false},
        {"written by hand, no hash", home.path(), with(kSessionHashKey, ""), false},
        {"another user's id", home.path(), with(kSessionUserIdKey, QString::number(ravi.id)), false},
        {"expiry moved on", home.path(), with(kSessionExpiresKey, clock.addDays(300).toString(Qt::ISODateWithMs)),
         false},
        {"hash in capitals", home.path(), with(kSessionHashKey, remembered.value(kSessionHashKey).toUpper()), true},
        {"hash cut short", home.path(), with(kSessionHashKey, remembered.value(kSessionHashKey).chopped(1)), false},
    };
    for (const auto &c : cases) {
        // The copied file, opened as it would be in that home.
        auto opened = AppDatabase::open(copy);
        // A new one for each case, so the user restored by one row is not still signed in for the
        // next.
        CurrentUser there;
        const auto now = [this] { return clock; };
        // The database is the same copy in each case; the folder passed here decides which key is
        // found.
        AuthService elsewhere(*opened, there, now, c.home);
        EXPECT_EQ(awaitFuture(elsewhere.restoreSession(c.settings)).has_value(), c.restores) << c.name;
        EXPECT_EQ(there.isSignedIn(), c.restores) << c.name;
        // Reads from the copy, not from the fixture's database. Refusing leaves the stored id in
        // place, unlike the case of a gone or disabled user, so the computer that made the sign-in
        // could still use it.
        const QString kept =
            opened->runSync([&](sql::Executor &ex) { return readAuthSetting(ex, *opened, kSessionUserIdKey); })
                .value_or("");
        EXPECT_EQ(kept, QString::number(asha.id)) << c.name << ": a sign-in that is not restored is left as it is";
        // Closed before the next round opens the same file again.
        opened->close();
    }
}

// This computer's key file in a state it should not be in: a key that cannot be read or is malformed is replaced
// (the sign-in remembered with it is lost, nothing else) and the user is remembered again; a FIFO in its place
// never holds the database's thread; the key is kept for this user alone. Whatever is not a regular file goes the
// same way: a link is replaced, never read or written through (what it points at stays as it was, or absent), and
// a folder is renamed aside whole, beside an earlier one.
TEST_F(AuthServiceTest, AnUnusableKeyFileIsReplacedAndTheUserRememberedAgain)
{
    const AppUser asha = addUser("asha", "owner");
    // A key in the form the service accepts: 64 characters, here all the same so that it is easy
    // to recognise later.
    const QByteArray goodKey(64, 'a');
    enum class Kind { file, fifo, folder, linkToKey, linkToNowhere };
    // "corrupt" has the right length but characters that are not accepted. "too long" begins with
    // a good key followed by 400 spaces and more text, 468 bytes in all, so code that read only
    // the start and trimmed it would take it for good. The last row ends in a newline, which is
    // allowed, and is the one whose key must survive.
    const struct
    {
        const char *name;
        QByteArray content;
        Kind kind;
        bool keptAsItWas;
    } cases[] = {
        {"corrupt", QByteArray(64, 'z'), Kind::file, false},
        {"short", QByteArray(32, 'a'), Kind::file, false},
        {"empty", QByteArray(), Kind::file, false},
        {"too long", goodKey + QByteArray(400, ' ') + "junk", Kind::file, false},
        {"a FIFO", {}, Kind::fifo, false},
        {"a folder holding the user's notes", "notes", Kind::folder, false},
        {"a link to a good key elsewhere", goodKey, Kind::linkToKey, false},
        {"a link to nowhere", {}, Kind::linkToNowhere, false},
        {"a good key readable by others", goodKey + "\n", Kind::file, true},
    };
    for (const auto &c : cases) {
        QTemporaryDir computer, elsewhere;
        const QString keyFile = QDir(computer.path()).filePath(DeviceKey::kFileName);
        const QString pointedAt = QDir(elsewhere.path()).filePath("pointed_at");
        if (c.kind == Kind::fifo) {
            // Opening a FIFO to read normally blocks until something opens it to write, and
            // nothing does here, so code that simply opened the path would hang the test instead
            // of failing it.
            ASSERT_EQ(::mkfifo(QFile::encodeName(keyFile).constData(), 0600), 0) << c.name;
        } else if (c.kind == Kind::folder) {
            ASSERT_TRUE(QDir(computer.path()).mkpath(DeviceKey::kFileName + "/inside")) << c.name;
            QFile notes(keyFile + "/inside/notes.txt");
            ASSERT_TRUE(notes.open(QIODevice::WriteOnly)) << c.name;
            notes.write(c.content);
            notes.close();
            // Takes the first name for setting a folder aside, so the service has to find another
            // one and must leave this file alone.
            QFile earlier(keyFile + ".set-aside");
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly)) << c.name;
        } else if (c.kind == Kind::linkToKey || c.kind == Kind::linkToNowhere) {
            // For a link to nowhere the target is not created, so its later existence would show a
            // write through the link.
            if (c.kind == Kind::linkToKey) {
                QFile target(pointedAt);
                ASSERT_TRUE(target.open(QIODevice::WriteOnly)) << c.name;
                target.write(c.content);
            }
            ASSERT_TRUE(QFile::link(pointedAt, keyFile)) << c.name;
        } else {
            QFile file(keyFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << c.name;
            file.write(c.content);
            file.close();
            // Lets group and others read the file, so the check on permissions below has something
            // to see tightened even when the key itself is kept.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                QFileDevice::ReadOther);
        }
        CurrentUser there;
        // The database is shared by all cases and only the folder is new. Each sign-in replaces
        // the session settings left by the case before.
        AuthService onThisComputer(temp.db(), there, [this] { return clock; }, computer.path());
        ASSERT_TRUE(awaitFuture(onThisComputer.signIn("asha", "pass", true)).user) << c.name;

        const QFileInfo kept(keyFile);
        // isFile() follows links and would be true for a link to a regular file, so isSymLink()
        // has to be asked as well.
        EXPECT_TRUE(kept.isFile() && !kept.isSymLink()) << c.name;
        // Qt may also report the rights of the current user as ReadUser and WriteUser. They are
        // masked out, which leaves exactly read and write for the owner.
        EXPECT_EQ(kept.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            << c.name;
        QFile read(keyFile);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly)) << c.name;
        const QByteArray now = read.readAll().trimmed();
        EXPECT_EQ(now.size(), 64) << c.name;
        // Works both ways: a good key must be the same as before, and an unusable one must not
        // come out as the good key, not even by way of the link.
        EXPECT_EQ(now == goodKey, c.keptAsItWas) << c.name;

        // Forgets the user in memory only, as a restart would. signOut() would also empty the
        // settings that are about to be restored.
        there.set(std::nullopt);
        const std::optional<AppUser> restored = awaitFuture(onThisComputer.restoreSession(session()));
        ASSERT_TRUE(restored) << c.name << ": remembered again";
        EXPECT_EQ(restored->id, asha.id) << c.name;

        // The plain name was taken, so the folder is expected under the next one, with its inner
        // folder and file intact, and the earlier file is still a file.
        if (c.kind == Kind::folder) {
            QFile notes(keyFile + ".set-aside-2/inside/notes.txt");
            ASSERT_TRUE(notes.open(QIODevice::ReadOnly)) << c.name << ": the folder is set aside whole";
            EXPECT_EQ(notes.readAll(), c.content) << c.name;
            EXPECT_TRUE(QFileInfo(keyFile + ".set-aside").isFile()) << c.name;
        }
        if (c.kind == Kind::linkToKey) {
            QFile target(pointedAt);
            ASSERT_TRUE(target.open(QIODevice::ReadOnly)) << c.name;
            EXPECT_EQ(target.readAll(), goodKey) << c.name << ": what the link pointed at is untouched";
        }
        if (c.kind == Kind::linkToNowhere) {
            EXPECT_FALSE(QFileInfo::exists(pointedAt)) << c.name << ": nothing is written through the link";
        }
    }
}

// A key this computer cannot keep (its folder cannot be made: a file holds its name) still signs the user in, and
// says in words that the password will be asked for next time; nothing is remembered. The first owner, who is
// always remembered, is told the same.
TEST_F(AuthServiceTest, ASignInThisComputerCannotKeepIsSaidInWords)
{
    addUser("asha", "owner");
    QTemporaryDir computer;
    // The configuration folder is to have this path, but a plain file is put there, so the folder
    // cannot be made.
    const QString blocked = QDir(computer.path()).filePath("Varnelo");
    QFile inTheWay(blocked);
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    const QString sentence = QString("You are signed in, but this computer could not keep the sign-in: the folder %1 "
                                     "could not be made. Next time you will be asked for your password.")
                                 .arg(QDir::toNativeSeparators(blocked));

    CurrentUser there;
    AuthService onThisComputer(temp.db(), there, [this] { return clock; }, blocked);
    QStringList said;
    // Connected before the sign-in, because a Qt signal is not repeated for those who connect
    // later.
    QObject::connect(&onThisComputer, &AuthService::signInNotKept, [&](const QString &s) { said << s; });
    // The sign-in itself succeeds; failing to keep it is reported through the signal and not as a
    // login failure.
    ASSERT_TRUE(awaitFuture(onThisComputer.signIn("asha", "pass", true)).user);
    EXPECT_TRUE(there.isSignedIn());
    EXPECT_EQ(said, QStringList{sentence});
    // Emptied and not half written: neither an id without its hash nor a hash without its id is
    // left behind.
    EXPECT_EQ(setting(kSessionUserIdKey), "");
    EXPECT_EQ(setting(kSessionHashKey), "");
    // Not asked to keep it: nothing to say.
    awaitFuture(onThisComputer.signIn("asha", "pass", false));
    EXPECT_EQ(said.size(), 1);

    // Needs its own database, since the fixture's already has an owner and createFirstOwner would
    // refuse.
    testsupport::TempDatabase fresh;
    CurrentUser first;
    AuthService firstRun(fresh.db(), first, [this] { return clock; }, blocked);
    QObject::connect(&firstRun, &AuthService::signInNotKept, [&](const QString &s) { said << s; });
    EXPECT_EQ(awaitFuture(firstRun.createFirstOwner("Asha", "pass", "asha")), std::nullopt);
    EXPECT_TRUE(first.isSignedIn());
    // Both services add to the same list, so the second entry comes from the first owner's
    // sign-in.
    EXPECT_EQ(said, (QStringList{sentence, sentence}));
}

TEST_F(AuthServiceTest, FirstOwner)
{
    // The limit is four characters: "abc" is refused and "abcd" passes. The ID "a b" is then
    // refused for its space.
    EXPECT_EQ(awaitFuture(service.createFirstOwner("", "abc", "Asha.K")), "Password must be at least 4 characters");
    EXPECT_EQ(awaitFuture(service.createFirstOwner("", "abcd", "a b")),
              "Use only letters, numbers, dot, underscore or dash");
    // The user ID is trimmed and put in lower case, so " Asha.K " becomes "asha.k". The blank
    // display name is filled from the trimmed ID with its capitals kept, "Asha.K".
    EXPECT_EQ(awaitFuture(service.createFirstOwner("  ", "abcd", " Asha.K ")), std::nullopt);
    ASSERT_TRUE(current.isSignedIn());
    EXPECT_EQ(current.user()->username, "asha.k");
    EXPECT_EQ(current.user()->displayName, "Asha.K");
    EXPECT_EQ(current.user()->role, "owner");
    EXPECT_TRUE(verifyPassword("abcd", current.user()->passwordHash));
    EXPECT_EQ(reload(*current.user()).lastLoginAt, clock);
    EXPECT_EQ(setting(kSessionUserIdKey), QString::number(current.user()->id));
    EXPECT_EQ(setting(kSessionExpiresKey), expiryIn30Days());

    // A second window still on the first-run screen cannot make another owner.
    awaitFuture(service.signOut());
    // Signed out beforehand, so that nobody being signed in afterwards shows that the refusal
    // signed no one in. The user count confirms that no row was added either.
    EXPECT_EQ(awaitFuture(service.createFirstOwner("Intruder", "abcd", "intruder")),
              "An owner account already exists — sign in instead");
    EXPECT_FALSE(current.isSignedIn());
    EXPECT_EQ(temp.sync([&](sql::Executor &ex) { return userCount(ex, temp.db()); }), 1);
}

TEST_F(AuthServiceTest, CreatingUsers)
{
    const AppUser asha = addUser("asha", "owner");
    current.set(asha);
    // Stored as "ravi", trimmed and in lower case, which is why "RAVI" on the next call counts as
    // taken.
    EXPECT_EQ(awaitFuture(service.createUser("Ravi", "pass", UserRole::cashier, "  Ravi ")), std::nullopt);
    EXPECT_EQ(awaitFuture(service.createUser("Other", "pass", UserRole::viewer, "RAVI")),
              "That user ID is already taken");
    // Both the ID and the password are too short here, and the ID is the one reported. With "xyz",
    // which has the needed three characters, the same password is reported instead.
    EXPECT_EQ(awaitFuture(service.createUser("X", "pa", UserRole::viewer, "xx")),
              "User ID must be at least 3 characters");
    EXPECT_EQ(awaitFuture(service.createUser("X", "pa", UserRole::viewer, "xyz")),
              "Password must be at least 4 characters");
    const auto ravi = temp.sync([&](sql::Executor &ex) { return findUserByName(ex, temp.db(), "ravi"); });
    ASSERT_TRUE(ravi.has_value());
    EXPECT_EQ(ravi->role, "cashier");
    EXPECT_TRUE(ravi->active);
    EXPECT_EQ(current.user(), asha) << "adding a user does not change who is signed in";

    const auto list = temp.sync([&](sql::Executor &ex) { return allUsers(ex, temp.db()); });
    ASSERT_EQ(list.size(), 2u);
    // By name alone the owner would come first, so the role decides the order before the name
    // does.
    EXPECT_EQ(list[0].username, "ravi") << "cashiers sort before owners";
}

TEST_F(AuthServiceTest, SingleOwnerCannotBeDemotedDisabledOrDeleted)
{
    const AppUser asha = addUser("asha", "owner");
    // A refusal that is only partial: the new name is stored while the role stays as it was.
    // Callers should not take a returned sentence to mean that nothing changed.
    EXPECT_EQ(awaitFuture(service.updateProfile(asha, "Asha Rao", UserRole::cashier)),
              "You cannot remove the only owner account — add another owner first");
    EXPECT_EQ(reload(asha).displayName, "Asha Rao") << "the name is saved all the same";
    EXPECT_EQ(reload(asha).role, "owner");
    EXPECT_EQ(awaitFuture(service.setActive(asha, false)), "You cannot disable the only owner account");
    EXPECT_EQ(awaitFuture(service.deleteUser(asha)), "You cannot delete the only owner account");
    EXPECT_TRUE(reload(asha).active);
    EXPECT_EQ(awaitFuture(service.setActive(asha, true)), std::nullopt) << "enabling is never refused";
}

TEST_F(AuthServiceTest, TwoOwnersLastActiveOwnerStays)
{
    const AppUser asha = addUser("asha", "owner");
    const AppUser bala = addUser("bala", "owner");
    // Allowed because the other owner is still active. From here on the rule counts active owners,
    // not owner rows, so the second owner is now protected although two rows say "owner".
    EXPECT_EQ(awaitFuture(service.setActive(asha, false)), std::nullopt);
    // The only active owner left: disabling, demoting or deleting it would lock everyone out.
    EXPECT_EQ(awaitFuture(service.setActive(bala, false)), "You cannot disable the only owner account");
    EXPECT_EQ(awaitFuture(service.updateProfile(bala, "Bala", UserRole::viewer)),
              "You cannot remove the only owner account — add another owner first");
    EXPECT_EQ(awaitFuture(service.deleteUser(bala)), "You cannot delete the only owner account");
    // The disabled owner may go, since an active one remains.
    EXPECT_EQ(awaitFuture(service.updateProfile(asha, "Asha", UserRole::cashier)), std::nullopt);
    EXPECT_EQ(reload(asha).role, "cashier");
    // With the first one now a cashier there is just one owner row left, and it is still refused.
    EXPECT_EQ(awaitFuture(service.updateProfile(bala, "Bala", UserRole::cashier)),
              "You cannot remove the only owner account — add another owner first");
}

TEST_F(AuthServiceTest, StaleRecordDoesNotDodgeTheRule)
{
    const AppUser asha = addUser("asha", "owner");
    // A snapshot that disagrees with its row: it says cashier while the database says owner. The
    // refusal shows that the role is taken from the database and not from the argument.
    AppUser staleAsCashier = asha;
    staleAsCashier.role = "cashier";
    EXPECT_EQ(awaitFuture(service.deleteUser(staleAsCashier)), "You cannot delete the only owner account");
}

TEST_F(AuthServiceTest, ChangesToTheSignedInUserApplyAtOnce)
{
    const AppUser asha = addUser("asha", "owner");
    // A second active owner, without whom the demotion and the disabling below would both be
    // refused.
    const AppUser bala = addUser("bala", "owner");
    awaitFuture(service.signIn("asha", "pass", true));

    EXPECT_EQ(awaitFuture(service.updateProfile(asha, "Asha", UserRole::cashier)), std::nullopt);
    EXPECT_EQ(current.role(), UserRole::cashier);
    EXPECT_FALSE(current.can(Permission::manageUsers));

    // The return value is not looked at; only the effect on the signed-in user matters here.
    awaitFuture(service.updateProfile(bala, "Bala B", UserRole::owner));
    EXPECT_EQ(current.user()->id, asha.id) << "a change to someone else leaves the signed-in user alone";

    // Disabling the person who is signed in also ends the session and empties the remembered
    // sign-in, so the next start cannot restore it.
    EXPECT_EQ(awaitFuture(service.setActive(asha, false)), std::nullopt);
    EXPECT_FALSE(current.isSignedIn());
    EXPECT_EQ(setting(kSessionUserIdKey), "");
}

TEST_F(AuthServiceTest, ChangingPasswords)
{
    const AppUser asha = addUser("asha", "owner");
    awaitFuture(service.signIn("asha", "pass", false));
    EXPECT_EQ(awaitFuture(service.changePassword("nope", "newpass", asha)), "Current password is wrong");
    EXPECT_EQ(reload(asha).passwordHash, asha.passwordHash);
    // Three spaces are too short. Four pass the length check and are then refused as blank, so the
    // length is checked on the text as typed.
    EXPECT_EQ(awaitFuture(service.changePassword("pass", "   ", asha)), "Password must be at least 4 characters");
    EXPECT_EQ(awaitFuture(service.changePassword("pass", "    ", asha)), "Password cannot be blank");
    EXPECT_EQ(awaitFuture(service.changePassword("pass", "newpass", asha)), std::nullopt);
    EXPECT_TRUE(verifyPassword("newpass", reload(asha).passwordHash));
    // The signed-in copy gets the new hash too and does not go on holding the old one.
    EXPECT_EQ(current.user()->passwordHash, reload(asha).passwordHash);
    // The last argument turns off the check of the current password, so the empty text given for
    // it does not matter.
    EXPECT_EQ(awaitFuture(service.changePassword("", "third", asha, false)), std::nullopt);
    EXPECT_EQ(awaitFuture(service.signIn("asha", "third", false)).succeeded(), true);
}

TEST_F(AuthServiceTest, DeletingAUserWhoMadeASaleIsRefusedByTheDatabase)
{
    addUser("asha", "owner");
    const AppUser ravi = addUser("ravi", "cashier");
    temp.sync([&](sql::Executor &ex) {
        // Written as plain SQL so that created_by points at the cashier, which is the reference
        // that holds the user's row in place.
        ex.execute("INSERT INTO vouchers (type, number, date, total, created_by) VALUES ('sale', 1, 0, 100.0, ?)",
                   {ravi.id});
    });
    // This refusal arrives as an exception from the future and not as a returned sentence, so
    // callers of deleteUser have to handle both.
    EXPECT_ANY_THROW(awaitFuture(service.deleteUser(ravi)));
    EXPECT_EQ(reload(ravi).username, "ravi");
    // A user whom no voucher refers to can be deleted, so the refusal above is due to the sale and
    // not to deleting as such.
    const AppUser sita = addUser("sita", "viewer");
    EXPECT_EQ(awaitFuture(service.deleteUser(sita)), std::nullopt);
}

} // namespace auth_service_test
