/*
 * Gives the auth screen tests one object holding a temporary database, a company context over it
 * and references to the parts the tests use most. The helpers go around the service: they run a
 * lambda through temp.sync and return its result, so a test can seed a login or read back what a
 * screen stored.
 */
#pragma once

#include "core/auth/password.h"
#include "data/database/auth/auth_queries_worker.h"
#include "data/database/auth/user_queries_worker.h"
#include "services/auth/auth_service_worker.h"
#include "services/auth/current_user.h"
#include "support/child_widget.h"
#include "support/temp_database.h"
#include "support/test_company_context.h"

#include <QLabel>
#include <QWidget>

namespace testsupport {

// A company database, the window's signed-in user and a service over both with a clock the test moves.
struct AuthScreenFixture
{
    // Members initialise in declaration order: context is built from temp.db(), and the three
    // references are bound out of context, so this order must stay.
    TempDatabase temp;
    TestCompanyContext context{temp.db(), QDateTime(QDate(2025, 4, 10), QTime(9, 30))};
    auth::CurrentUser &current = context.user;
    FakeClock &clock = context.fakeClock;
    auth::AuthService &service = context.auth();

    // A login written straight to the table; few hashing rounds keep the tests quick.
    AppUser addUser(const QString &username, const QString &role, bool active = true, const QString &password = "pass")
    {
        // The insert gives back the id that userById then reads, so the caller gets the row as
        // stored.
        return temp.sync([&](sql::Executor &ex) {
            UsersChanges row = UsersChanges::insert(username, username.toUpper(), auth::hashPassword(password, 10));
            row.role = role;
            row.active = active;
            return *userById(ex, temp.db(), temp.db().users().insert(ex, row));
        });
    }
    std::optional<AppUser> reload(int64_t id)
    {
        return temp.sync([&](sql::Executor &ex) { return userById(ex, temp.db(), id); });
    }
    std::optional<AppUser> byName(const QString &username)
    {
        return temp.sync([&](sql::Executor &ex) { return findUserByName(ex, temp.db(), username); });
    }
    QString setting(const char *key)
    {
        // The fallback keeps a setting that was not written apart from one stored as empty text.
        return temp.sync([&](sql::Executor &ex) { return auth::readAuthSetting(ex, temp.db(), key); })
            .value_or("<none>");
    }
};

inline QString labelText(const QWidget *screen, const QString &name)
{
    return child<QLabel>(screen, name)->text();
}

} // namespace testsupport
