#pragma once

#include "services/auth/auth_service.h"

// The executor forms of auth_service.h, for services, other queries, tests and benches.

namespace sql {
class Executor;
}

namespace auth {
// Remembers `userId` until `expires` on the computer of `key`: the two keys of the remembered sign-in and their
// hash, in one transaction. `forgetSignIn` empties all three.
void rememberSignIn(sql::Executor &ex, const AppDatabase &db, int64_t userId, const QDateTime &expires,
                    const DeviceKey &key);
void forgetSignIn(sql::Executor &ex, const AppDatabase &db);

} // namespace auth
