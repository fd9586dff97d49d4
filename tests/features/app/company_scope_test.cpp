/*
 * Starts slow password work through a company's auth service, destroys the CompanyScope while that
 * work is on the global thread pool, and checks that the caller's future ends cancelled. A second
 * scope on the same company must stay signed out, and the company's database file, opened afresh,
 * must show no trace of the request. The order matters: the pool has to be busy before the scope
 * goes, and idle before the file is read.
 */
#include "app/company_scope.h"

#include "core/auth/password.h"
#include "data/database/auth/user_queries_worker.h"
#include "data/database/store/app_database.h"
#include "services/auth/auth_service_worker.h"
#include "services/auth/current_user.h"
#include "services/company/company_manager.h"
#include "support/fake_clock.h"
#include "support/qt_test_registry.h"
#include "support/recording_launcher.h"
#include "support/temp_database.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <optional>

#include <functional>
#include <memory>

namespace {

// A stored hash this slow keeps the pool busy long enough for the company to close under it.
constexpr int kSlowRounds = 400000;

int64_t _userCount(const CompanyInfo &company)
{
    auto db = AppDatabase::open(company.dbPath);
    return db->runSync([&](sql::Executor &ex) { return userCount(ex, *db); });
}

// The user must already be stored, since the lookup result is dereferenced unchecked; an empty
// result therefore means no sign-in was recorded.
std::optional<QDateTime> _lastLogin(const CompanyInfo &company, const QString &username)
{
    auto db = AppDatabase::open(company.dbPath);
    return db->runSync([&](sql::Executor &ex) { return findUserByName(ex, *db, username)->lastLoginAt; });
}

} // namespace

class CompanyScopeTest : public QObject
{
    Q_OBJECT
private slots:
    // Switching company destroys the scope while its service still has work on the pool: the work must not
    // reach the closed database, and what was asked of the old company never lands in its file.
    void switchingCompanyWhileASignInIsHashing()
    {
        QTemporaryDir documents;
        testsupport::FakeClock clock{QDateTime(QDate(2026, 12, 13), QTime(9, 5))};
        testsupport::RecordingLauncher launcher;
        CompanyManager manager{documents.path(), clock};
        manager.ensureInitialized();
        const CompanyInfo shop = manager.createCompany("Shop");
        const CompanyInfo other = manager.createCompany("Other");
        {
            // The block drops this handle before a scope opens the same file.
            auto db = AppDatabase::open(shop.dbPath);
            db->runSync([&](sql::Executor &ex) {
                // No last login is set here, so a value found later can only come from the sign-in
                // under test.
                UsersChanges row = UsersChanges::insert("asha", "Asha", auth::hashPassword("secret1", kSlowRounds));
                row.role = QString("owner");
                insertUser(ex, *db, row);
            });
        }

        struct Case
        {
            const char *what;
            const CompanyInfo &company;
            // QFuture<void> drops the result type, so calls with different results fit one table
            // while finish and cancel can still be observed.
            std::function<QFuture<void>(auth::AuthService &)> start;
            std::function<void()> check;
        };
        const Case cases[] = {
            {"a sign-in checking the password", shop,
             [](auth::AuthService &service) { return QFuture<void>(service.signIn("asha", "secret1", true)); },
             [&] { QVERIFY(!_lastLogin(shop, "asha").has_value()); }},
            {"a first owner being hashed", other,
             [](auth::AuthService &service) {
                 return QFuture<void>(service.createFirstOwner("Ravi", "secret1", "ravi"));
             },
             [&] { QVERIFY(_userCount(other) == 0); }},
        };
        for (const Case &c : cases) {
            auto scope = std::make_unique<CompanyScope>(c.company, AppActions{},
                                                        CompanyPlatform{manager, launcher, clock});
            QFuture<void> work = c.start(scope->auth());
            // Without this wait the scope could be gone before hashing began, and the case would
            // prove nothing.
            QVERIFY2(QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() > 0; }, 10000),
                     c.what);
            scope.reset(); // the switch: the next company's scope replaces this one

            // It opens the same company again, so a late result that leaked across would show up
            // as a signed-in user.
            auto next = std::make_unique<CompanyScope>(c.company, AppActions{},
                                                       CompanyPlatform{manager, launcher, clock});
            QVERIFY2(QThreadPool::globalInstance()->waitForDone(30000), c.what);
            // waitForDone blocks without running the event loop; this wait runs it, so anything
            // queued to this thread can still finish the future.
            QVERIFY2(QTest::qWaitFor([&] { return work.isFinished(); }, 10000), c.what);
            // Finished alone is not enough, as a sign-in that went through would be finished too.
            QVERIFY2(work.isCanceled(), c.what);
            QVERIFY2(!next->currentUser().isSignedIn(), c.what);
            next.reset();
            c.check();
        }
    }
};
VARNELO_QTEST(CompanyScopeTest)
#include "company_scope_test.moc"
