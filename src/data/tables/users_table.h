#pragma once

#include "data/sql/table.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

struct UsersChanges;

// Column lengths the screens stop their fields at.
inline constexpr int kUsernameMaxLength = 40;
inline constexpr int kUserDisplayNameMaxLength = 60;

// A person who may sign in to the company's books, with a role and an active flag. Vouchers and
// audit rows name users by id, so a user who is named anywhere is disabled rather than deleted.
struct AppUser {
    int64_t id = 0;
    QString username;
    QString displayName;
    QString passwordHash;
    QString role;
    bool active = false;
    QDateTime createdAt;
    std::optional<QDateTime> lastLoginAt;

    bool operator==(const AppUser &) const = default;
    std::string toString() const;
    size_t hash() const;
    // A copy with every field that `changes` holds replaced, as the same change set writes the row.
    AppUser copyWith(const UsersChanges &changes) const;
};

struct UsersChanges {
    sql::Value<int64_t> id;
    sql::Value<QString> username;
    sql::Value<QString> displayName;
    sql::Value<QString> passwordHash;
    sql::Value<QString> role;
    sql::Value<bool> active;
    sql::Value<QDateTime> createdAt;
    sql::Value<std::optional<QDateTime>> lastLoginAt;

    static UsersChanges insert(QString username, QString displayName, QString passwordHash, UsersChanges rest = {})
    {
        rest.username = std::move(username);
        rest.displayName = std::move(displayName);
        rest.passwordHash = std::move(passwordHash);
        return rest;
    }
    bool operator==(const UsersChanges &) const = default;
    std::string toString() const;
};

class UsersTable : public sql::Table<AppUser, UsersChanges>
{
public:
    explicit UsersTable(const void *database, std::string alias = {});
    static const sql::TableSpec<AppUser, UsersChanges> &description();
};
