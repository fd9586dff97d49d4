#pragma once

#include "data/tables/users_table.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

class AppDatabase;
namespace sql {
class Executor;
}

// What the owner password reset keeps in the company's books: the latest request (a record only; the
// key is checked against the code the open screen holds) and the logins a reset may set a password for.
namespace auth {

struct ResetState
{
    // When the latest code was asked for; nothing when none is pending or the stored text is not a time.
    std::optional<QDateTime> requestedAt{};
    // The owners, disabled ones included, in order of id; every login when the books have no owner.
    std::vector<AppUser> candidates{};
};

void recordResetRequest(sql::Executor &ex, const AppDatabase &db, const QString &nonce, const QDateTime &at);
ResetState readResetState(sql::Executor &ex, const AppDatabase &db);
// In one transaction: forgets the request, re-enables the chosen login and, when `makeOwner`, makes it owner.
void completeReset(sql::Executor &ex, const AppDatabase &db, int64_t userId, bool makeOwner);

} // namespace auth
