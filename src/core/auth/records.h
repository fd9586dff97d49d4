#pragma once

// The stored rows of users and the edit history: each record as read and its change set as written.

#include "core/platform/change_value.h"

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

// One edit or cancellation of a posting voucher: what was done, by whom, why and what changed.
// The user's name is copied so that later renames do not change the trail.
struct AuditLog {
    int64_t id = 0;
    int64_t voucherId = 0;
    QString action;
    std::optional<int64_t> userId;
    QString userName;
    QString reason;
    QString changes;
    QDateTime createdAt;

    bool operator==(const AuditLog &) const = default;
    std::string toString() const;
    size_t hash() const;
};

struct AuditLogsChanges {
    sql::Value<int64_t> id;
    sql::Value<int64_t> voucherId;
    sql::Value<QString> action;
    sql::Value<std::optional<int64_t>> userId;
    sql::Value<QString> userName;
    sql::Value<QString> reason;
    sql::Value<QString> changes;
    sql::Value<QDateTime> createdAt;

    static AuditLogsChanges insert(int64_t voucherId, QString action, QString reason, AuditLogsChanges rest = {})
    {
        rest.voucherId = voucherId;
        rest.action = std::move(action);
        rest.reason = std::move(reason);
        return rest;
    }
    bool operator==(const AuditLogsChanges &) const = default;
    std::string toString() const;
};
